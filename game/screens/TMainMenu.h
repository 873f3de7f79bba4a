#pragma once
// "MainMenu": the main menu screen. While it exists it binds the Lua function "SetWelcomeName".
// Main thread only.

#include "core/windows/TWindow.h"
#include "core/windows/lua_binding.h"

class TMainMenu : public OC50::TWindow, public OC50::TLuaBindable {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TMainMenu();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TMainMenu() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;

    // The screen's own behaviour is not built yet: these only answer.
    void SetWelcomeName();
};
