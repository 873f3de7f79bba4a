/*
 * Prepares the two value tables of a pass, members and stack, and runs a compiled sequence over
 * them. SetMembers lays out the record once, SetRecord then picks the particle, and Run drives
 * each entry through one shared cursor.
 */
#include "core/particles/TParticleEnvironment.h"

#include "core/particles/TParticleFunction.h"
#include "core/particles/TParticleOutput.h"
#include "core/particles/TParticleStreamEntry.h"

#include <cstring>

namespace OC50 {

TParticleEnvironment::TParticleEnvironment() { ClearStack(); }

void TParticleEnvironment::ClearStack() {
    std::memset(mStackFloats, 0, sizeof(mStackFloats));
    std::memset(mStackSizes, 0, sizeof(mStackSizes));
    stack.Attach(mStackFloats, mStackSizes, kStackSlots, kStackFloats);
    stack.slotCount = kStackSlots;
}

void TParticleEnvironment::SetMembers(uint8_t* memberSizes, uint32_t memberCount, uint32_t recordFloats) {
    // Attach overwrites the data pointer, so the current record is carried across the new layout.
    float* record = members.data;
    members.Attach(record, memberSizes, memberCount, recordFloats);
    // Members past the record's end stay undescribed rather than describe floats it lacks.
    uint32_t described = 0;
    // Sizes 3, 4, 2 in a record of 8 floats end at 3, 7 and 9, so two members are described.
    uint64_t end = 0;
    while (described < members.slotLimit && end + memberSizes[described] <= recordFloats) end += memberSizes[described++];
    members.SetSlotSizes(0, memberSizes, described);
}

bool TParticleEnvironment::Run(const TParticleStreamEntry* entries, size_t count, TParticleExternals* system) {
    TParticleOutput out;
    out.system = system;
    out.stack = &stack;
    for (size_t i = 0; i < count; ++i) {
        const TParticleStreamEntry& entry = entries[i];
        if (!entry.function || !out.TakeArguments(entry.argumentCount)) return false;
        if (!entry.function->Evaluate(this, &out)) return false;
        // After a push firstArgument stands past the result, which keeps it; a function that
        // pushed nothing leaves it at its arguments, which are dropped here.
        out.height = out.firstArgument;
    }
    return true;
}

bool TParticleEnvironment::Run(const std::vector<TParticleStreamEntry>& entries, TParticleExternals* system) {
    return Run(entries.data(), entries.size(), system);
}

}  // namespace OC50
