#pragma once
// One mesh part on its way from a geometry or controller of a Collada document to a model.
#include "core/foundation/TString.h"

#include <memory>

namespace OC50 {

class TMesh;

struct TDaeMeshEntry {
    std::shared_ptr<TMesh> mesh;
    // The primitive's material symbol, until an instance binds a material to it.
    TString material;
    // Empty for a static mesh's instance.
    TString skeletonRoot;
    TString nodeName;
};

}  // namespace OC50
