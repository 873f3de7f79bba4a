#pragma once
// "MetaMap": the meta map: the worlds' levels as buttons, the level to play chosen among them.
// While it exists it binds the Lua functions "SelectNextWorld", "SelectPreviousWorld",
// "SelectLevel", "ButtonStartClick". Main thread only.

#include "core/windows/lua_binding.h"
#include "game/core/TGameWindowType.h"

class TMetaMap : public TGameWindowType<TMetaMap>, public OC50::TLuaBindable {
public:
    TMetaMap();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TMetaMap() override;

    const char* GetClassName() const override;

    // The screen's own behaviour is not built yet: these only answer, but the level is kept.
    void SelectNextWorld();
    void SelectPreviousWorld();
    // Stores the level to play (clamped like every level number).
    void SelectLevel(int level);
    void ButtonStartClick();
};
