#include "game/screens/TMainMenu.h"

#include "game/core/game_lua.h"

TMainMenu::TMainMenu() {
    lua_State* L = GameLuaState();
    if (!L)
        return;
    OC50::LuaBindMember(L, "SetWelcomeName", this, &TMainMenu::SetWelcomeName);
}

TMainMenu::~TMainMenu() {
    UnbindGameGlobals(*this, {"SetWelcomeName"});
}

const char* TMainMenu::GetClassName() const { return "TMainMenu"; }

void TMainMenu::SetWelcomeName() {}
