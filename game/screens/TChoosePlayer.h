#pragma once
// "ChoosePlayerWindow": the player-choice screen: it hands the dialog's script the list of
// profiles and tells which profile button is selected. While it exists it binds the Lua functions
// "SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName". Main thread only.

#include "core/foundation/TString.h"
#include "core/windows/TWindow.h"
#include "core/windows/lua_binding.h"

class TChoosePlayer : public OC50::TWindow, public OC50::TLuaBindable {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TChoosePlayer();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TChoosePlayer() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;

    // The screen's own behaviour is not built yet: these only answer.
    void SetPlayerChoices();
    int GetCurrentSelectedUser();
    OC50::TString GetSelectedPlayerName();
};
