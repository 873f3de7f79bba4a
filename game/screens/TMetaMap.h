#pragma once
// "MetaMap": the meta map: the worlds' levels as buttons, the level to play chosen among them.
// While it exists it binds the Lua functions "SelectNextWorld", "SelectPreviousWorld",
// "SelectLevel", "ButtonStartClick". Main thread only.

#include "core/windows/TWindow.h"
#include "core/windows/lua_binding.h"

class TMetaMap : public OC50::TWindow, public OC50::TLuaBindable {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TMetaMap();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    ~TMetaMap() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;

    // The screen's own behaviour is not built yet: these only answer, but the level is kept.
    void SelectNextWorld();
    void SelectPreviousWorld();
    // Stores the level to play (clamped like every level number).
    void SelectLevel(int level);
    void ButtonStartClick();
};
