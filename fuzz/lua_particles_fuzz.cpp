// Particle scripts from arbitrary text: loaded, updated and drawn for a few frames on the null
// device. Scripts that raise, loop or build odd expressions must end in log lines; nothing may
// read or write outside the records, the value stack or the shared vertex arrays.
#include "null_renderer.h"

#include "core/foundation/TVec3.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TRenderer.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr int kMemoryBudgetKb = 64 * 1024;

// Ends runaway strings and tables with a Lua error, which the host logs; endless loops end in
// the engine's own instruction budget.
void MemoryBudget(lua_State* L) {
    if (lua_gc(L, LUA_GCCOUNT, 0) > kMemoryBudgetKb) luaL_error(L, "memory budget spent");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OC50::TLuaParticleSystem::SetExtraBudgetCheck(&MemoryBudget);
    NullRenderer();
    const uint32_t key[4] = {1, 2, 3, 4};
    OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    OC50::TLuaParticleSystem system(nullptr);
    system.LoadScript(OC50::TString(text.c_str(), static_cast<int>(text.size())));
    OC50::TRenderer* renderer = NullRenderer();
    for (int frame = 0; frame < 4; ++frame) {
        system.Update(16);
        if (renderer && renderer->BeginDraw()) {
            if (renderer->Begin2d()) {
                system.Draw(OC50::TVec3(128, 128, 0));
                renderer->End2d();
            }
            renderer->EndDraw(0);
        }
    }
    return 0;
}
