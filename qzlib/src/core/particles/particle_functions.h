#pragma once
// The family of particle functions: the operators of particle scripts, the metamethods of their
// values and the compiler's own nodes. Global names, as the scripts' compiler knows them.
#include "core/foundation/TVec2.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"
#include "core/particles/TParticleFunction.h"

#include <cstdint>

// A function with a registered name: its creator is its class identifier.
template <class Derived>
class FRegistered : public OC50::TParticleFunction {
public:
    static OC50::TParticleFunctionPtr Create() { return std::make_shared<Derived>(); }
    static OC50::TClassId ClassId() { return reinterpret_cast<OC50::TClassId>(&FRegistered::Create); }
    const char* GetClassName() const override { return Derived::kClassName; }
    bool IsKindOf(OC50::TClassId id) const override { return id == ClassId() || TParticleFunction::IsKindOf(id); }
    bool IsA(OC50::TClassId id) const override { return IsKindOf(id); }
};

#define QZ_PARTICLE_FUNCTION(Class)                                                           \
    class Class final : public FRegistered<Class> {                                           \
    public:                                                                                    \
        static constexpr const char* kClassName = #Class;                                      \
        uint8_t GetSize(uint8_t argumentCount, const uint8_t* argumentSizes) override;         \
        bool Evaluate(OC50::TParticleEnvironment* env, OC50::TParticleOutput* out) override;   \
    }

QZ_PARTICLE_FUNCTION(FTimeScale);
QZ_PARTICLE_FUNCTION(FAge);
QZ_PARTICLE_FUNCTION(FExpire);
QZ_PARTICLE_FUNCTION(FVec);
QZ_PARTICLE_FUNCTION(FAdd);
QZ_PARTICLE_FUNCTION(FSub);
QZ_PARTICLE_FUNCTION(FMul);
QZ_PARTICLE_FUNCTION(FDiv);
QZ_PARTICLE_FUNCTION(FUnm);
QZ_PARTICLE_FUNCTION(FLt);
QZ_PARTICLE_FUNCTION(FLe);
QZ_PARTICLE_FUNCTION(FDistance);
QZ_PARTICLE_FUNCTION(FRange);
QZ_PARTICLE_FUNCTION(FPick);
QZ_PARTICLE_FUNCTION(FSelect);
QZ_PARTICLE_FUNCTION(FFade);
QZ_PARTICLE_FUNCTION(FHSL);
QZ_PARTICLE_FUNCTION(FAlpha);
QZ_PARTICLE_FUNCTION(FDebug);
QZ_PARTICLE_FUNCTION(F2dRadius);
QZ_PARTICLE_FUNCTION(F2dRotation);
QZ_PARTICLE_FUNCTION(FVIndex);
QZ_PARTICLE_FUNCTION(FIndex);
QZ_PARTICLE_FUNCTION(FNewIndex);
QZ_PARTICLE_FUNCTION(FAssign);

#undef QZ_PARTICLE_FUNCTION

// The cycles keep a step counter across evaluations, whichever particle they serve.
template <bool Closed>
class FCycle : public FRegistered<FCycle<Closed>> {
public:
    static constexpr const char* kClassName = Closed ? "FClosedCycle" : "FOpenCycle";
    uint8_t GetSize(uint8_t argumentCount, const uint8_t* argumentSizes) override;
    bool Evaluate(OC50::TParticleEnvironment* env, OC50::TParticleOutput* out) override;
    uint32_t GetStep() const { return mStep; }

private:
    uint32_t mStep = 0;
};
using FOpenCycle = FCycle<false>;
using FClosedCycle = FCycle<true>;

// A constant of the compiled expression: a float or a vector of two to four.
template <class T>
class FPush final : public OC50::TParticleFunction {
public:
    explicit FPush(const T& value) : mValue(value) {}
    uint8_t GetSize(uint8_t argumentCount, const uint8_t* argumentSizes) override;
    bool Evaluate(OC50::TParticleEnvironment* env, OC50::TParticleOutput* out) override;
    const T& GetValue() const { return mValue; }

private:
    T mValue;
};

// A particle member (base >= 0: its first float in the record, low 8 bits) or an external
// parameter (base < 0: number -base, counting from 1), as the compiler found it in the script.
class FGetParticleParam final : public OC50::TParticleFunction {
public:
    FGetParticleParam(int16_t base, uint16_t size) : mBase(base), mSize(size) {}
    uint8_t GetSize(uint8_t argumentCount, const uint8_t* argumentSizes) override;
    bool Evaluate(OC50::TParticleEnvironment* env, OC50::TParticleOutput* out) override;
    int16_t GetBase() const { return mBase; }

private:
    int16_t mBase;
    uint16_t mSize;
};

extern template class FPush<float>;
extern template class FPush<OC50::TVec2>;
extern template class FPush<OC50::TVec3>;
extern template class FPush<OC50::TVec4>;
extern template class FCycle<false>;
extern template class FCycle<true>;
