#pragma once
// What a particle system asks of whatever draws its particles.
#include "core/foundation/TString.h"
#include "core/foundation/TVec3.h"
#include "core/particles/TParticleCollection.h"

#include <memory>

namespace OC50 {

class TTexture;

class TParticleRenderer {
public:
    virtual ~TParticleRenderer() = default;
    // Draws the records of the list (the collection's live list) at the origin, in screen pixels,
    // with the system's overall alpha; `capacity` is the collection's.
    virtual void Draw(const TVec3& origin, float alpha, TParticleList* particles, int capacity) = 0;
    // The texture of all particles.
    virtual void SetTexture(std::shared_ptr<TTexture> texture) = 0;
    // A named option from the first of four floats.
    virtual void SetOption(const TString& name, const float* values) = 0;
    // The member values of a new particle, GetFloatsPerParticle of them.
    virtual float* GetDefaultParticle() = 0;
    virtual int GetFloatsPerParticle() = 0;
    // Lua text that allocates the renderer's members, run before the effect's own script.
    virtual TString GetInitScript() = 0;
};

}  // namespace OC50
