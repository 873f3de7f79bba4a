#include "game/screens/TOptions.h"

#include "game/core/game_lua.h"

OC50::TWindow* TOptions::Create() { return new TOptions(); }

OC50::TClassId TOptions::ClassId() { return reinterpret_cast<OC50::TClassId>(&TOptions::Create); }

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

bool TOptions::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TOptions::IsA(OC50::TClassId id) const { return IsKindOf(id); }

void TOptions::SaveVolumes() {}
