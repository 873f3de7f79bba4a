#include "game/screens/TMetaMap.h"

#include "game/core/game_lua.h"
#include "game/core/player_progress.h"

OC50::TWindow* TMetaMap::Create() { return new TMetaMap(); }

OC50::TClassId TMetaMap::ClassId() { return reinterpret_cast<OC50::TClassId>(&TMetaMap::Create); }

TMetaMap::TMetaMap() {
    lua_State* L = GameLuaState();
    if (!L)
        return;
    OC50::LuaBindMember(L, "SelectNextWorld", this, &TMetaMap::SelectNextWorld);
    OC50::LuaBindMember(L, "SelectPreviousWorld", this, &TMetaMap::SelectPreviousWorld);
    OC50::LuaBindMember(L, "SelectLevel", this, &TMetaMap::SelectLevel);
    OC50::LuaBindMember(L, "ButtonStartClick", this, &TMetaMap::ButtonStartClick);
}

TMetaMap::~TMetaMap() {
    UnbindGameGlobals(*this, {"SelectNextWorld", "SelectPreviousWorld", "SelectLevel", "ButtonStartClick"});
}

const char* TMetaMap::GetClassName() const { return "TMetaMap"; }

bool TMetaMap::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TMetaMap::IsA(OC50::TClassId id) const { return IsKindOf(id); }

void TMetaMap::SelectNextWorld() {}

void TMetaMap::SelectPreviousWorld() {}

void TMetaMap::SelectLevel(int level) { SetLevelNumber(level); }

void TMetaMap::ButtonStartClick() {}
