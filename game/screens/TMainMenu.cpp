#include "game/screens/TMainMenu.h"

#include "game/core/game_lua.h"

OC50::TWindow* TMainMenu::Create() { return new TMainMenu(); }

OC50::TClassId TMainMenu::ClassId() { return reinterpret_cast<OC50::TClassId>(&TMainMenu::Create); }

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

bool TMainMenu::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TMainMenu::IsA(OC50::TClassId id) const { return IsKindOf(id); }

void TMainMenu::SetWelcomeName() {}
