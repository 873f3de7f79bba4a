#pragma once
// "ChoosePlayerWindow": the player-choice screen: it hands the dialog's script the list of
// profiles and tells which profile button is selected. While it exists it binds the Lua functions
// "SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName". Main thread only.

#include "core/foundation/TString.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/screens/TGameWindowType.h"

class TChoosePlayer : public TGameWindowType<TChoosePlayer>, public OC50::TLuaBindable {
public:
    // The dialog has up to this many profile buttons, "button0" on.
    static constexpr int kProfileButtons = 10;

    TChoosePlayer();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TChoosePlayer() override;

    // The Lua functions it binds while it lives.
    static TGameGlobals<TChoosePlayer> LuaGlobals();

    const char* GetClassName() const override;
    // The buttons exist by now: they are filled at once.
    void PostChildrenInit(OC50::TWindowStyle& style) override;

    // Calls the script's "UpdatePlayerChoices" with the current profile, the number of profiles
    // and the first ten names.
    void SetPlayerChoices();
    // The first profile button toggled on; 0 when none is.
    int GetCurrentSelectedUser();
    OC50::TString GetSelectedPlayerName();
};
