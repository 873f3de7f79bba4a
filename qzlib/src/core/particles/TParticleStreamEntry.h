#pragma once
// One step of a compiled sequence: a function and the argument sizes the compiler saw.
#include <cstdint>
#include <memory>

namespace OC50 {

class TParticleFunction;

struct TParticleStreamEntry {
    // Up to three sizes live in the entry itself; more live in the system's size pool.
    static constexpr uint8_t kInlineSizes = 3;

    // The sizes of the entry's arguments: its own bytes, or the pool's. Asked each time rather
    // than kept as a pointer, so a copied entry never points into the entry it was copied from.
    const uint8_t* GetArgumentSizes() const { return argumentCount <= kInlineSizes ? inlineSizes : poolSizes; }

    std::shared_ptr<TParticleFunction> function;
    // Sizes of an entry of more than three arguments (in the system's pool); null otherwise.
    const uint8_t* poolSizes = nullptr;
    uint8_t inlineSizes[kInlineSizes] = {};
    uint8_t argumentCount = 0;
};

}  // namespace OC50
