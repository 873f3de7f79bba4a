#pragma once
// A structured view of one array of a Collada document: elements of `stride` values from
// `offset` on, and the positions of the named components within an element.
#include "core/foundation/TString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TiXmlElement;

namespace OC50 {

// How many array values one component of the type takes: 1 for a type not in the table.
int32_t DaeValueTypeSize(const TString& type);

// What an accessor element says, whatever its array holds: count, stride (never 0), offset and
// the named components (left empty when there is nothing to read: no count or an empty array).
struct TDaeAccessorLayout {
    int32_t count = 0;
    int32_t offset = 0;
    int32_t stride = 1;
    std::vector<int32_t> components;

    TDaeAccessorLayout() = default;
    TDaeAccessorLayout(const TiXmlElement& accessor, bool arrayEmpty);
};

template <class T>
class TDaeAccessor {
public:
    TDaeAccessor() = default;
    // The array belongs to the reader's source table, which outlives every accessor.
    TDaeAccessor(const TiXmlElement& accessor, const std::vector<T>* array)
        : mLayout(accessor, array == nullptr || array->empty()) {
        mArray = mLayout.count == 0 ? nullptr : array;
    }

    // Component j of element i; the zero value for an element, component or array position the
    // accessor does not have.
    const T& Get(int32_t i, int32_t j) const {
        static const T zero{};
        if (mArray == nullptr || i < 0 || i >= mLayout.count || j < 0 ||
            static_cast<std::size_t>(j) >= mLayout.components.size())
            return zero;
        const int64_t at = static_cast<int64_t>(mLayout.components[static_cast<std::size_t>(j)]) +
                           static_cast<int64_t>(mLayout.stride) * i + mLayout.offset;
        if (at < 0 || static_cast<uint64_t>(at) >= mArray->size()) return zero;
        return (*mArray)[static_cast<std::size_t>(at)];
    }

    // Null when the accessor's count is 0.
    const std::vector<T>* GetArray() const { return mArray; }
    int32_t GetCount() const { return mLayout.count; }
    int32_t GetOffset() const { return mLayout.offset; }
    int32_t GetStride() const { return mLayout.stride; }
    const std::vector<int32_t>& GetComponents() const { return mLayout.components; }
    int32_t GetComponentCount() const { return static_cast<int32_t>(mLayout.components.size()); }

private:
    const std::vector<T>* mArray = nullptr;
    TDaeAccessorLayout mLayout;
};

// One indexed input of a primitive: the accessor it reads (none: the input is absent) and its
// place within an index tuple.
struct TDaeInput {
    const TDaeAccessor<float>* accessor = nullptr;
    int32_t offset = 0;
};

}  // namespace OC50
