#pragma once
// "OptionsWindow": the options screen: volumes and display choices. While it exists it binds the
// Lua function "SaveVolumes". Main thread only.

#include "core/windows/lua_binding.h"
#include "game/core/TGameWindowType.h"

class TOptions : public TGameWindowType<TOptions>, public OC50::TLuaBindable {
public:
    TOptions();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TOptions() override;

    const char* GetClassName() const override;

    // The screen's own behaviour is not built yet: these only answer.
    void SaveVolumes();
};
