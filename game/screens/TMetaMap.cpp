/*
 * Lets the script drive the map through four Lua globals that are bound to this object in the
 * constructor and released in the destructor. The chosen level passes from the script through
 * SelectLevel to the level number.
 */
#include "game/screens/TMetaMap.h"

#include "game/core/game_lua.h"
#include "game/core/player_progress.h"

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

void TMetaMap::SelectNextWorld() {}

void TMetaMap::SelectPreviousWorld() {}

// The window has no field for the choice, so code that needs the level must read the level number,
// not this screen.
void TMetaMap::SelectLevel(int level) { SetLevelNumber(level); }

void TMetaMap::ButtonStartClick() {}
