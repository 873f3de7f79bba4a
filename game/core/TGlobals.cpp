/*
 * Manages the single game-wide object: its creation and deletion, the four functions it gives to
 * Lua, its random generators and its two timers. The constructor does the binding and the seeding,
 * so a Lua state has to exist before the first Create or GetInstance for scripts to reach it.
 */
#include "game/core/TGlobals.h"

#include "core/foundation/TClock.h"
#include "game/core/game_lua.h"
#include "game/core/player_progress.h"

using OC50::TString;

TGlobals* TGlobals::sInstance = nullptr;

void TGlobals::Create() {
    Destroy();
    sInstance = new TGlobals();
}

TGlobals* TGlobals::GetInstance() {
    if (!sInstance)
        sInstance = new TGlobals();
    return sInstance;
}

void TGlobals::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

TGlobals::TGlobals() {
    if (lua_State* L = GameLuaState()) {
        using OC50::LuaBindMember;
        LuaBindMember(L, "SetGamePart", this, &TGlobals::SetGamePart);
        LuaBindMember(L, "SetGamePause", this, &TGlobals::SetGamePause);
        LuaBindMember(L, "SetCanShowPanelPause", this, &TGlobals::SetCanShowPanelPause);
        LuaBindMember(L, "GetMaxLevelNumStr", this, &TGlobals::GetMaxLevelNumStr);
    }
    // The platform's milliseconds once it runs (what every engine clock reads).
    m_random.Seed(OC50::TClock::PlatformNow());
}

// Made on first use from one draw of m_random and then kept, so later calls continue the same
// sequence.
std::mt19937& TGlobals::GetShuffleEngine() {
    if (!m_shuffles)
        m_shuffles.emplace(m_random.NextUInt32());
    return *m_shuffles;
}

void TGlobals::UpdateTimers() {
    m_uiTimer.Update(m_timeScale);
    m_gameTimer.Update(m_timeScale);
}

TString TGlobals::GetMaxLevelNumStr() { return TString::Format("%d", GetMaxLevelNumber()); }
