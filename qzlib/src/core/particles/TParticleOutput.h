#pragma once
// The cursor of one evaluation: where the running function's arguments begin on the value stack
// and how many values the stack holds.
#include <cstdint>

namespace OC50 {

class TParticleFunction;
class TParticleValueBuffer;

// The external parameters of a particle system (native functions the owner binds by name), as
// the particle functions reach them. The Lua particle system implements it.
class TParticleExternals {
public:
    virtual ~TParticleExternals() = default;
    // The parameter of a negative member base (-1 is the first); null for any other base.
    virtual TParticleFunction* GetExternal(int base) const = 0;
};

class TParticleOutput {
public:
    // Widest value a function computes (its local result array).
    static constexpr uint8_t kMaxValueFloats = 4;

    // The running function's result: it takes the first argument's slot and the stack ends after
    // it. False, and nothing written, for 0 or more than four floats, in the stack's last slot
    // or past its floats; the function then answers false.
    bool Push(const float* values, uint8_t count);
    // The top `count` values become the next function's arguments. False, cursor unchanged,
    // when the stack holds fewer; the sequence then ends for this particle.
    bool TakeArguments(uint8_t count);

    // Argument i of the running function (i below argumentCount).
    uint8_t ArgSize(uint32_t i) const;
    const float* Arg(uint32_t i) const;
    // Float index of argument i on the stack, and the index just past the last argument.
    uint32_t ArgOffset(uint32_t i) const;
    uint32_t ArgsEnd() const;

    TParticleExternals* system = nullptr;
    TParticleValueBuffer* stack = nullptr;
    uint8_t firstArgument = 0;
    uint8_t height = 0;
    uint32_t argumentCount = 255;
};

}  // namespace OC50
