#pragma once
// What one pass of evaluations runs against: the member buffer of the particle being evaluated,
// the milliseconds of the pass, the alive flag and the value stack, whose arrays it owns.
#include "core/particles/TParticleValueBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OC50 {

class TParticleExternals;
struct TParticleStreamEntry;

class TParticleEnvironment {
public:
    static constexpr uint32_t kStackSlots = 255;
    static constexpr uint32_t kStackFloats = 1020;

    // A cleared stack and no members.
    TParticleEnvironment();
    TParticleEnvironment(const TParticleEnvironment&) = delete;
    TParticleEnvironment& operator=(const TParticleEnvironment&) = delete;

    // Every stack slot of size 0 at offset 0.
    void ClearStack();
    // The member buffer over the system's member sizes (one slot each), for records of
    // `recordFloats` floats; members that do not fit the record are left undescribed.
    void SetMembers(uint8_t* memberSizes, uint32_t memberCount, uint32_t recordFloats);
    // The record the next evaluations read and write.
    void SetRecord(float* record) { members.data = record; }

    // Runs a compiled sequence (postfix order) for the current record: each entry takes its
    // arguments and evaluates. False when an entry ended the sequence early (its function
    // answered false, there was none, or the stack held too few values); what was written stays.
    bool Run(const TParticleStreamEntry* entries, size_t count, TParticleExternals* system);
    bool Run(const std::vector<TParticleStreamEntry>& entries, TParticleExternals* system);

    TParticleValueBuffer members;
    // 0 while particles are spawned, the frame's milliseconds while they are animated.
    uint32_t elapsed = 0;
    // Raised before a particle is animated; "fExpire" clears it.
    bool alive = true;
    TParticleValueBuffer stack;

private:
    float mStackFloats[kStackFloats] = {};
    uint8_t mStackSizes[kStackSlots] = {};
};

}  // namespace OC50
