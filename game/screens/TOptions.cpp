/*
 * Gives the script a "SaveVolumes" global that calls this window, bound at construction and
 * unbound at destruction so that it does not outlive it.
 */
#include "game/screens/TOptions.h"

#include "game/core/game_lua.h"

TOptions::TOptions() {
    lua_State* L = GameLuaState();
    if (!L)
        return;
    OC50::LuaBindMember(L, "SaveVolumes", this, &TOptions::SaveVolumes);
}

TOptions::~TOptions() {
    UnbindGameGlobals(*this, {"SaveVolumes"});
}

const char* TOptions::GetClassName() const { return "TOptions"; }

void TOptions::SaveVolumes() {}
