/*
 * Keeps slot sizes and their running offsets in step over arrays owned elsewhere.
 */
#include "core/particles/TParticleValueBuffer.h"

#include <cstring>

namespace OC50 {

void TParticleValueBuffer::Attach(float* floats, uint8_t* slotSizes, uint32_t maxSlots, uint32_t maxFloats) {
    data = floats;
    sizes = slotSizes;
    slotLimit = maxSlots < kMaxSlots ? maxSlots : kMaxSlots;
    floatLimit = maxFloats;
    slotCount = 0;
    std::memset(offsets, 0, sizeof(offsets));
}

bool TParticleValueBuffer::SetSlotSizes(uint32_t first, const uint8_t* slotSizes, uint32_t count) {
    // Once first is known to be within the limit, the subtraction cannot wrap, as first + count
    // could.
    if (first > slotLimit || count > slotLimit - first || (count > 0 && (slotSizes == nullptr || sizes == nullptr)))
        return false;
    uint64_t end = offsets[first];
    for (uint32_t i = 0; i < count; ++i) end += slotSizes[i];
    if (end > floatLimit) return false;
    slotCount = first + count;
    if (slotSizes != sizes + first && count > 0) std::memmove(sizes + first, slotSizes, count);
    // From offset 4, sizes 2 and 3 give the following offsets 6 and 9; the last marks the end.
    for (uint32_t i = 0; i < count; ++i) offsets[first + i + 1] = offsets[first + i] + sizes[first + i];
    return true;
}

}  // namespace OC50
