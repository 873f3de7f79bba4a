/*
 * Ties three Lua globals to the lifetime of the window: the constructor binds them to members of
 * this object, and the destructor takes them back.
 */
#include "game/screens/TChoosePlayer.h"

#include "game/core/game_lua.h"

TChoosePlayer::TChoosePlayer() {
    lua_State* L = GameLuaState();
    // Without a Lua state the window is still created, with nothing bound.
    if (!L)
        return;
    OC50::LuaBindMember(L, "SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
    OC50::LuaBindMember(L, "GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
    OC50::LuaBindMember(L, "GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
}

TChoosePlayer::~TChoosePlayer() {
    // These names must match the ones bound in the constructor; one left out would leave the
    // script a closure on a deleted screen.
    UnbindGameGlobals(*this, {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName"});
}

const char* TChoosePlayer::GetClassName() const { return "TChoosePlayer"; }

void TChoosePlayer::SetPlayerChoices() {}

int TChoosePlayer::GetCurrentSelectedUser() { return 0; }

OC50::TString TChoosePlayer::GetSelectedPlayerName() { return OC50::TString(); }
