#pragma once
// What the harnesses that run level sessions set up once: the game's globals and resource
// manager over the memory files registered before (the level file and whatever configuration the
// harness fuzzes), the level file taken into the cache as the level part's load takes it, and the
// running session's creator. Later runs register their files again and reload the cache in place.
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"

inline void StartLevelSessionHarness() {
    TGlobals::Create();
    TResourceManager::Create();
    TResourceManager::GetInstance()->QueueFolder("levels", true);
    TResourceManager::GetInstance()->LoadStep();
    TLevelSession::SetCreator(&TAppLevelSession::Make);
}
