#include "game/core/runtime/game_lua.h"

#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"

lua_State* GameLuaState() {
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    OC50::TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    OC50::TWindowScript* script = manager ? manager->GetScript() : nullptr;
    if (!script) {
        OC50::WriteLog("ERROR: the game's Lua functions need the window manager's script");
        return nullptr;
    }
    return script->GetOwnState();
}
