#include "game/screens/TChoosePlayer.h"

#include "game/core/game_lua.h"

OC50::TWindow* TChoosePlayer::Create() { return new TChoosePlayer(); }

OC50::TClassId TChoosePlayer::ClassId() { return reinterpret_cast<OC50::TClassId>(&TChoosePlayer::Create); }

TChoosePlayer::TChoosePlayer() {
    lua_State* L = GameLuaState();
    if (!L)
        return;
    OC50::LuaBindMember(L, "SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
    OC50::LuaBindMember(L, "GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
    OC50::LuaBindMember(L, "GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
}

TChoosePlayer::~TChoosePlayer() {
    UnbindGameGlobals(*this, {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName"});
}

const char* TChoosePlayer::GetClassName() const { return "TChoosePlayer"; }

bool TChoosePlayer::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TChoosePlayer::IsA(OC50::TClassId id) const { return IsKindOf(id); }

void TChoosePlayer::SetPlayerChoices() {}

int TChoosePlayer::GetCurrentSelectedUser() { return 0; }

OC50::TString TChoosePlayer::GetSelectedPlayerName() { return OC50::TString(); }
