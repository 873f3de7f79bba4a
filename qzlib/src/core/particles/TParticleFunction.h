#pragma once
// A node of a compiled particle expression. The compiler asks each function, once, the size of
// the value it will push; evaluation then calls it once per particle, reading its arguments from
// the value stack and pushing its result over the first of them.
#include "core/foundation/TClassId.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TFailure;
class TParticleEnvironment;
class TParticleOutput;
class TRandom;

class TParticleFunction {
public:
    TParticleFunction() = default;
    virtual ~TParticleFunction() = default;
    TParticleFunction(const TParticleFunction&) = delete;
    TParticleFunction& operator=(const TParticleFunction&) = delete;

    static TClassId ClassId();
    virtual const char* GetClassName() const { return "TParticleFunction"; }
    virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
    virtual bool IsA(TClassId id) const { return id == ClassId(); }
    virtual void Hook() {}

    // Floats of the pushed value from the arguments' sizes; asked with (0, null) of an external
    // parameter.
    virtual uint8_t GetSize(uint8_t argumentCount, const uint8_t* argumentSizes) = 0;
    // False when the arguments are unusable: nothing is pushed and the sequence ends for this
    // particle.
    virtual bool Evaluate(TParticleEnvironment* env, TParticleOutput* out) = 0;

    // The name of an external parameter; empty otherwise.
    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }

private:
    TString mName;
};

using TParticleFunctionPtr = std::shared_ptr<TParticleFunction>;
using TParticleFunctionCreator = TParticleFunctionPtr (*)();

// A registered name of the function family and its creator, in the order the particle system
// registers them; `scriptFunction` names get a Lua function of their own, the others are
// operators and compiler nodes only.
struct TParticleFunctionName {
    const char* name;
    TParticleFunctionCreator creator;
    bool scriptFunction;
};
// Every registered name ("assign" ... "fLessEqual").
const TParticleFunctionName* GetParticleFunctionNames(size_t* count);
// The creator registered under the name; null when there is none.
TParticleFunctionCreator FindParticleFunctionCreator(const TString& name);

// The reporter of misuse found while particles are evaluated (log lines).
TFailure* GetParticleFailure();
// Source name of the reports: "luaparticlesystem(<line>): <message>".
extern const char* const kParticleReportSource;
// The random generator all particle systems share; the first system seeds it.
TRandom& GetParticleRandom();

}  // namespace OC50
