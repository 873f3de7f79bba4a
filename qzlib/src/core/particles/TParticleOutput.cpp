/*
 * Moves the evaluation cursor over the value stack: TakeArguments frames the top values, the
 * accessors read them, and Push replaces them with a result.
 */
#include "core/particles/TParticleOutput.h"

#include "core/particles/TParticleValueBuffer.h"

#include <cstring>

namespace OC50 {

bool TParticleOutput::Push(const float* values, uint8_t count) {
    if (count == 0 || count > kMaxValueFloats || stack == nullptr) return false;
    // The slot is sized before the copy, since this call checks the float limit and sets where the
    // next slot starts.
    if (!stack->SetSlotSizes(firstArgument, &count, 1)) return false;
    std::memcpy(stack->GetFloatPtr(stack->GetSlotOffset(firstArgument)), values, count * sizeof(float));
    ++firstArgument;
    height = firstArgument;
    return true;
}

bool TParticleOutput::TakeArguments(uint8_t count) {
    if (height < count) return false;
    firstArgument = static_cast<uint8_t>(height - count);
    argumentCount = count;
    return true;
}

uint8_t TParticleOutput::ArgSize(uint32_t i) const { return stack->sizes[firstArgument + i]; }

const float* TParticleOutput::Arg(uint32_t i) const { return stack->GetFloatPtr(ArgOffset(i)); }

uint32_t TParticleOutput::ArgOffset(uint32_t i) const { return stack->offsets[firstArgument + i]; }

// Offsets run one entry past the top value, so offsets[height] is its end.
uint32_t TParticleOutput::ArgsEnd() const { return stack->offsets[height]; }

}  // namespace OC50
