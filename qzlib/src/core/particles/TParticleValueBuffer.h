#pragma once
// A table of value slots over a float array: a particle's members over its record, or the value
// stack of an evaluation. The buffer does not own its arrays. Every write is checked against the
// slot and float limits, so a malformed sequence cannot reach past either array.
#include <cstdint>

namespace OC50 {

class TParticleValueBuffer {
public:
    // The offsets table has room for one entry past the last slot.
    static constexpr uint32_t kMaxSlots = 255;

    // Describes `count` slots from `first` on: copies the sizes (unless they are this buffer's own
    // size array) and runs the offsets on from offsets[first]. False, and nothing changed, when
    // the slots would pass the slot limit or their floats the float limit.
    bool SetSlotSizes(uint32_t first, const uint8_t* slotSizes, uint32_t count);
    uint32_t GetSlotOffset(uint8_t slot) const { return offsets[slot]; }
    float* GetFloatPtr(uint32_t index) const { return data + index; }

    // Points the buffer at arrays it does not own; the offsets and the slot count start at 0.
    void Attach(float* floats, uint8_t* slotSizes, uint32_t maxSlots, uint32_t maxFloats);

    float* data = nullptr;
    uint8_t* sizes = nullptr;
    uint32_t offsets[kMaxSlots + 1] = {};
    uint32_t slotCount = 0;
    uint32_t slotLimit = 0;
    // The floats `data` holds: the record's length, or the stack's 1020.
    uint32_t floatLimit = 0;
};

}  // namespace OC50
