// Particle scripts from arbitrary text: loaded, updated and drawn for a few frames on the null
// device, first as a particle system of their own, then as an effect sprite in a sprite tree,
// stepped by the shared effect task, whose "CreateFx" makes parts from the sample click effect's
// scripts (and from one that nests without end). Scripts that raise, loop, build odd expressions
// or misuse "CreateFx" must end in log lines; nothing may read or write outside the records, the
// value stack or the shared vertex arrays, and no effect may outlive its tree.
#include "null_renderer.h"

#include "core/foundation/TTaskList.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/file_map.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TSprite.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "platform/os/os_clock.h"
#include "tests/support/TestPaths.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

constexpr int kMemoryBudgetKb = 64 * 1024;
constexpr int kFrames = 4;

uint64_t gNow = 1000;
OC50::TTaskList gTasks;
// Memory files' bytes: they must outlive their registration.
std::string gEffectScript;
std::string gPartScripts[3];

// Ends runaway strings and tables with a Lua error, which the host logs; endless loops end in
// the engine's own instruction budget.
void MemoryBudget(lua_State* L) {
    if (lua_gc(L, LUA_GCCOUNT, 0) > kMemoryBudgetKb) luaL_error(L, "memory budget spent");
}

void DrawFrame(const std::function<void()>& draw) {
    OC50::TRenderer* renderer = NullRenderer();
    if (renderer && renderer->BeginDraw()) {
        if (renderer->Begin2d()) {
            draw();
            renderer->End2d();
        }
        renderer->EndDraw(0);
    }
}

std::string ReadSource(const char* relative) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void RunAsSystem(const std::string& text) {
    OC50::TLuaParticleSystem system(nullptr);
    system.LoadScript(OC50::TString(text.c_str(), static_cast<int>(text.size())));
    for (int frame = 0; frame < kFrames; ++frame) {
        system.Update(16);
        DrawFrame([&] { system.Draw(OC50::TVec3(128, 128, 0)); });
    }
}

// The text is the effect "fuzz"; its parts are "fuzz/<spec>".
void RunAsEffect(const std::string& text) {
    gEffectScript = text;
    OC50::RegisterMemoryFile("fx/fuzz.lua", gEffectScript.data(), static_cast<unsigned>(gEffectScript.size()));
    {
        OC50::TSpritePtr root = OC50::TSprite::Create(0);
        TFxSpritePtr effect = TFxSprite::Create(0, "");
        effect->GetDrawSpec().matrix[2] = OC50::TVec3(128, 128, 1);
        root->AddChild(effect);
        effect->LoadEffect("fuzz", nullptr, false);
        for (int frame = 0; frame < kFrames; ++frame) {
            DrawFrame([&] { root->Draw(OC50::TDrawSpec(), -1); });
            gNow += TFxSpriteAnimTask::kPeriodMs;
            gTasks.RunAll(0);
        }
    }
    if (TFxSprite::GetLiveCount() != 0) std::abort();
    gTasks.DeleteAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OC50::TLuaParticleSystem::SetExtraBudgetCheck(&MemoryBudget);
    NullRenderer();
    const uint32_t key[4] = {1, 2, 3, 4};
    OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    qzos::SetMonotonicSource([] { return gNow; });
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(&gTasks);
    gPartScripts[0] = ReadSource("assets/fx/click/ring.lua");
    gPartScripts[1] = ReadSource("assets/fx/click/sparkle.lua");
    gPartScripts[2] = "CreateFx({ spec = 'again' })\n";
    const char* const names[3] = {"fx/fuzz/ring.lua", "fx/fuzz/sparkle.lua", "fx/fuzz/again.lua"};
    for (int i = 0; i < 3; ++i)
        OC50::RegisterMemoryFile(names[i], gPartScripts[i].data(), static_cast<unsigned>(gPartScripts[i].size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    RunAsSystem(text);
    RunAsEffect(text);
    return 0;
}
