#pragma once
// Shared by the particle tests: sequences built by hand as the compiler would build them
// (postfix, with argument counts), a particle system's external parameters, and a record whose
// members follow the 2D renderer's layout.
#include "core/foundation/TVec2.h"
#include "core/particles/TParticleEnvironment.h"
#include "core/particles/TParticleFunction.h"
#include "core/particles/TParticleOutput.h"
#include "core/particles/TParticleStreamEntry.h"
#include "core/particles/particle_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace particletest {

// A native input bound as an external parameter, as the game's emitters are: a two-float vector.
class Emitter : public OC50::TParticleFunction {
public:
    explicit Emitter(OC50::TVec2 value) : value(value) {}
    uint8_t GetSize(uint8_t, const uint8_t*) override { return 2; }
    bool Evaluate(OC50::TParticleEnvironment*, OC50::TParticleOutput* out) override {
        ++evaluations;
        const float v[2] = {value.x, value.y};
        return out->Push(v, 2);
    }
    OC50::TVec2 value;
    int evaluations = 0;
};

class Externals : public OC50::TParticleExternals {
public:
    OC50::TParticleFunction* GetExternal(int base) const override {
        const long long i = -static_cast<long long>(base) - 1;
        return i >= 0 && i < static_cast<long long>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
    }
    // Binds a function under a name; answers its base.
    int Add(const char* name, OC50::TParticleFunction* f) {
        f->SetName(OC50::TString(name));
        list.push_back(f);
        return -static_cast<int>(list.size());
    }
    std::vector<OC50::TParticleFunction*> list;
};

// A sequence built entry by entry.
class Seq {
public:
    Seq& Num(float v) { return Fn(std::make_shared<FPush<float>>(v), 0); }
    Seq& Vec(float x, float y) { return Fn(std::make_shared<FPush<OC50::TVec2>>(OC50::TVec2(x, y)), 0); }
    Seq& Vec(float x, float y, float z) { return Fn(std::make_shared<FPush<OC50::TVec3>>(OC50::TVec3(x, y, z)), 0); }
    Seq& Vec(float x, float y, float z, float w) {
        return Fn(std::make_shared<FPush<OC50::TVec4>>(OC50::TVec4(x, y, z, w)), 0);
    }
    Seq& Member(int16_t base, uint16_t size) { return Fn(std::make_shared<FGetParticleParam>(base, size), 0); }
    // A registered function by name.
    Seq& Call(const char* name, uint8_t argumentCount) {
        OC50::TParticleFunctionCreator create = OC50::FindParticleFunctionCreator(OC50::TString(name));
        EXPECT_NE(create, nullptr) << name;
        return Fn(create != nullptr ? create() : nullptr, argumentCount);
    }
    Seq& Fn(std::shared_ptr<OC50::TParticleFunction> f, uint8_t argumentCount) {
        OC50::TParticleStreamEntry e;
        e.function = std::move(f);
        e.argumentCount = argumentCount;
        entries.push_back(e);
        return *this;
    }
    // The value on top is copied into the record from float `base` on.
    Seq& AssignTo(float base) { return Num(base).Num(1).Call("assign", 3); }
    Seq& Then(const Seq& more) {
        entries.insert(entries.end(), more.entries.begin(), more.entries.end());
        return *this;
    }

    std::vector<OC50::TParticleStreamEntry> entries;
};

// A particle record of 20 floats: the renderer's members (2, 2, 1, 4, 1), then 2, 4, 4.
class Particle {
public:
    static constexpr uint32_t kFloats = 20;

    Particle() {
        env.SetMembers(sizes, 8, kFloats);
        env.SetRecord(record);
        Fill(-7.0f);
    }
    void Fill(float v) {
        for (float& f : record) f = v;
    }
    bool Run(const Seq& seq) { return env.Run(seq.entries, &externals); }
    std::vector<float> At(uint32_t base, uint32_t n) const { return {record + base, record + base + n}; }

    uint8_t sizes[8] = {2, 2, 1, 4, 1, 2, 4, 4};
    float record[kFloats] = {};
    OC50::TParticleEnvironment env;
    Externals externals;
};

}  // namespace particletest
