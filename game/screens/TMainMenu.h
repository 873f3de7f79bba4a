#pragma once
// "MainMenu": the main menu screen. While it exists it binds the Lua function "SetWelcomeName".
// Main thread only.

#include "core/windows/lua_binding.h"
#include "game/core/TGameWindowType.h"

class TMainMenu : public TGameWindowType<TMainMenu>, public OC50::TLuaBindable {
public:
    TMainMenu();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TMainMenu() override;

    const char* GetClassName() const override;

    // The screen's own behaviour is not built yet: these only answer.
    void SetWelcomeName();
};
