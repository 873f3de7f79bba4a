#pragma once
// "CutScene": the cut-scene screen between the chapters of the story. While it exists it binds the
// Lua functions "NextButtonClick", "SkipButtonClick". Main thread only.

#include "core/windows/lua_binding.h"
#include "game/core/TGameWindowType.h"

class TCutScene : public TGameWindowType<TCutScene>, public OC50::TLuaBindable {
public:
    TCutScene();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TCutScene() override;

    const char* GetClassName() const override;

    // The screen's own behaviour is not built yet: these only answer.
    void NextButtonClick();
    void SkipButtonClick();
};
