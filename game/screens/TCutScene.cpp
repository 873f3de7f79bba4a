#include "game/screens/TCutScene.h"

#include "game/core/game_lua.h"

OC50::TWindow* TCutScene::Create() { return new TCutScene(); }

OC50::TClassId TCutScene::ClassId() { return reinterpret_cast<OC50::TClassId>(&TCutScene::Create); }

TCutScene::TCutScene() {
    lua_State* L = GameLuaState();
    if (!L)
        return;
    OC50::LuaBindMember(L, "NextButtonClick", this, &TCutScene::NextButtonClick);
    OC50::LuaBindMember(L, "SkipButtonClick", this, &TCutScene::SkipButtonClick);
}

TCutScene::~TCutScene() {
    UnbindGameGlobals(*this, {"NextButtonClick", "SkipButtonClick"});
}

const char* TCutScene::GetClassName() const { return "TCutScene"; }

bool TCutScene::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TCutScene::IsA(OC50::TClassId id) const { return IsKindOf(id); }

void TCutScene::NextButtonClick() {}

void TCutScene::SkipButtonClick() {}
