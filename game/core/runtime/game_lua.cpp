/*
 * Finds the Lua state of the window manager's script and keeps a list of binding closures, so that
 * the same globals can be put into another state later.
 */
#include "game/core/runtime/game_lua.h"

#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct TLiveGlobals {
    const void* owner;
    const void* table;
    bool tutorial;
    std::function<void(lua_State*)> bind;
};

std::vector<TLiveGlobals>& LiveGlobals() {
    static std::vector<TLiveGlobals> live;
    return live;
}

} // namespace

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

void RememberGameGlobals(const void* owner, const void* table, bool tutorial, std::function<void(lua_State*)> bind) {
    std::vector<TLiveGlobals>& live = LiveGlobals();
    // Taken out and appended again, so one owner, table and tutorial flag never stand twice; a
    // table's plain and tutorial bindings are two entries.
    std::erase_if(live, [&](const TLiveGlobals& entry) {
        return entry.owner == owner && entry.table == table && entry.tutorial == tutorial;
    });
    live.push_back({owner, table, tutorial, std::move(bind)});
}

void ForgetGameGlobals(const void* owner, const void* table) {
    // The tutorial flag is not compared, so both entries of the table go. The closures made by
    // BindGameGlobals hold the owner by reference, so this has to run before the owner is
    // destroyed.
    std::erase_if(LiveGlobals(),
                  [&](const TLiveGlobals& entry) { return entry.owner == owner && entry.table == table; });
}

void BindLiveGameGlobals(lua_State* L) {
    if (!L)
        return;
    // A copy: nothing a binding runs may change the list under the loop.
    const std::vector<TLiveGlobals> live = LiveGlobals();
    for (const TLiveGlobals& entry : live)
        entry.bind(L);
}
