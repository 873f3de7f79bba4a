#pragma once
// Shared by the Lua particle tests: a renderer that records what the system asks of it, Lua
// evaluation in a system's state, the sample effects read from the source tree, and a hash of the
// live records.
#include "core/foundation/TString.h"
#include "core/foundation/TVec3.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/particles/TParticleCollection.h"
#include "core/particles/TParticleRenderer.h"
#include "core/shell/TSettings.h"
#include "core/windows/TScript.h"

#include <lua.hpp>
#include "tests/core/windows/LuaTestSupport.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qztest {

class RecordingParticleRenderer : public OC50::TParticleRenderer {
public:
    struct Option {
        std::string name;
        std::array<float, 4> values;
    };

    void Draw(const OC50::TVec3& origin, float alpha, OC50::TParticleList* particles, int capacity) override {
        draws.push_back({origin, alpha, particles ? static_cast<int>(particles->Size()) : -1, capacity});
    }
    void SetTexture(std::shared_ptr<OC50::TTexture> texture) override { textures.push_back(std::move(texture)); }
    void SetOption(const OC50::TString& name, const float* values) override {
        options.push_back({name.CStr(), {values[0], values[1], values[2], values[3]}});
    }
    float* GetDefaultParticle() override { return defaults; }
    int GetFloatsPerParticle() override { return 10; }
    OC50::TString GetInitScript() override { return initScript; }

    struct DrawCall {
        OC50::TVec3 origin;
        float alpha;
        int particles;
        int capacity;
    };
    std::vector<DrawCall> draws;
    std::vector<std::shared_ptr<OC50::TTexture>> textures;
    std::vector<Option> options;
    float defaults[10] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    OC50::TString initScript =
        "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\npFrame = Allocate(1);\n";
};

// The value of a Lua expression in the system's state, as tostring gives it.
inline std::string Eval(OC50::TLuaParticleSystem& system, const std::string& expression) {
    return qztest::EvalLua(system.GetScript()->GetOwnState(), expression);
}

inline std::string ReadSourceFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// FNV-1a 64 over the bits of every live record's floats, newest first.
inline uint64_t HashLiveRecords(const OC50::TLuaParticleSystem& system) {
    uint64_t hash = 14695981039346656037ull;
    OC50::TParticleList& live = system.GetCollection()->GetLiveList();
    const int floats = system.GetFloatsPerParticle();
    for (auto it = live.Begin(), end = live.End(); !it->Equals(*end); it->Next()) {
        const float* record = *it->Get();
        for (int i = 0; i < floats; ++i) {
            uint32_t bits = 0;
            std::memcpy(&bits, &record[i], sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xFFu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

// Records of the live particles, newest first.
inline std::vector<std::vector<float>> LiveRecords(const OC50::TLuaParticleSystem& system) {
    std::vector<std::vector<float>> out;
    OC50::TParticleList& live = system.GetCollection()->GetLiveList();
    for (auto it = live.Begin(), end = live.End(); !it->Equals(*end); it->Next()) {
        const float* record = *it->Get();
        out.emplace_back(record, record + system.GetFloatsPerParticle());
    }
    return out;
}

// Sets a setting for the object's life, then back to "0".
class ScopedSetting {
public:
    ScopedSetting(const char* key, const char* value) : mKey(key) {
        OC50::TSettings::SetSetting(OC50::TString(key), OC50::TString(value));
    }
    ~ScopedSetting() { OC50::TSettings::SetSetting(OC50::TString(mKey), OC50::TString("0")); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    const char* mKey;
};

// The fixed key the tests seed the shared generator with.
inline void UseFixedRandomKey() {
    static const uint32_t kKey[4] = {0x5eed0001u, 0x5eed0002u, 0x5eed0003u, 0x5eed0004u};
    OC50::TLuaParticleSystem::SetFixedRandomKey(kKey, 4);
}

}  // namespace qztest
