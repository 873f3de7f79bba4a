#pragma once
// The arrays and accessors of every "source" of a Collada document read so far, by id. The maps
// own the arrays; accessors point into them (map entries never move).
#include "core/3d/scene/TDaeAccessor.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <map>
#include <vector>

namespace OC50 {

struct TDaeSourceTable {
    std::map<TString, std::vector<int32_t>> intArrays;
    std::map<TString, std::vector<float>> floatArrays;
    std::map<TString, std::vector<TString>> nameArrays;
    std::map<TString, TDaeAccessor<float>> floatAccessors;
    std::map<TString, TDaeAccessor<int32_t>> intAccessors;
    std::map<TString, TDaeAccessor<TString>> nameAccessors;
    // The array read last: its id and, of its kind only, the array.
    TString lastArrayId;
    std::vector<int32_t>* lastIntArray = nullptr;
    std::vector<float>* lastFloatArray = nullptr;
    std::vector<TString>* lastNameArray = nullptr;
};

}  // namespace OC50
