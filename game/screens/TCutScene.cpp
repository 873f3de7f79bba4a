/*
 * Offers two button handlers to the script for as long as the window exists, bound in the
 * constructor and released in the destructor.
 */
#include "game/screens/TCutScene.h"

#include "game/core/game_lua.h"

TCutScene::TCutScene() {
    lua_State* L = GameLuaState();
    if (!L)
        return;
    OC50::LuaBindMember(L, "NextButtonClick", this, &TCutScene::NextButtonClick);
    OC50::LuaBindMember(L, "SkipButtonClick", this, &TCutScene::SkipButtonClick);
}

TCutScene::~TCutScene() {
    // A name bound above but missing here would outlive the object it calls.
    UnbindGameGlobals(*this, {"NextButtonClick", "SkipButtonClick"});
}

const char* TCutScene::GetClassName() const { return "TCutScene"; }

void TCutScene::NextButtonClick() {}

void TCutScene::SkipButtonClick() {}
