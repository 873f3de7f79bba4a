#pragma once
// "ChoosePlayerWindow": the player-choice screen: it hands the dialog's script the list of
// profiles and tells which profile button is selected. While it exists it binds the Lua functions
// "SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName". Main thread only.

#include "core/foundation/TString.h"
#include "core/windows/lua_binding.h"
#include "game/core/TGameWindowType.h"

class TChoosePlayer : public TGameWindowType<TChoosePlayer>, public OC50::TLuaBindable {
public:
    TChoosePlayer();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TChoosePlayer() override;

    const char* GetClassName() const override;

    // The screen's own behaviour is not built yet: these only answer.
    void SetPlayerChoices();
    int GetCurrentSelectedUser();
    OC50::TString GetSelectedPlayerName();
};
