/*
 * Holds the single running-state object and ties its Lua functions to its lifetime: the
 * constructor binds the LuaGlobals list and the destructor unbinds the same list. GetInstance
 * creates on demand, so calling it after Destroy makes and binds a new instance.
 */
#include "game/core/runtime/TGlobals.h"

#include "core/foundation/TClock.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/player/player_progress.h"

using OC50::TString;

TGlobals* TGlobals::sInstance = nullptr;

void TGlobals::Create() {
    // The old instance unbinds its names before the new one binds the same names.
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

TGameGlobals<TGlobals> TGlobals::LuaGlobals() {
    // Static storage keeps the table alive after the function returns.
    static constexpr TGameGlobal<TGlobals> kGlobals[] = {
        {"SetGamePart", &PushGameMember<&TGlobals::SetGamePart>,
         "the game part the loading screen loads and swaps in next (menu, level, store, map, mini-game, cut scene)"},
        {"SetGamePause", &PushGameMember<&TGlobals::SetGamePause>,
         "pauses or resumes play's timer; the interface's keeps running"},
        {"SetCanShowPanelPause", &PushGameMember<&TGlobals::SetCanShowPanelPause>,
         "whether losing or regaining the window's focus opens the pause dialog"},
        {"GetMaxLevelNumStr", &PushGameMember<&TGlobals::GetMaxLevelNumStr>,
         "the current player's highest unlocked level as text"},
    };
    return kGlobals;
}

TGlobals::TGlobals() {
    BindGameGlobals(*this, LuaGlobals());
    // The platform's milliseconds once it runs (what every engine clock reads).
    m_random.Seed(OC50::TClock::PlatformNow());
}

std::mt19937& TGlobals::GetShuffleEngine() {
    // The first shuffle takes one word from the game's generator and so moves its sequence on by
    // one; after SeedShuffles no word is taken.
    if (!m_shuffles)
        m_shuffles.emplace(m_random.NextUInt32());
    return *m_shuffles;
}

void TGlobals::UpdateTimers() {
    m_uiTimer.Update(m_timeScale);
    m_gameTimer.Update(m_timeScale);
}

TGlobals::~TGlobals() { UnbindGameGlobals(*this, LuaGlobals()); }

TString TGlobals::GetMaxLevelNumStr() { return TString::Format("%d", GetMaxLevelNumber()); }
