/*
 * Supplies the mini-game's own steps to the session screen it derives from: making a level,
 * stepping it, ending it and choosing what follows. MakeLevel creates the session and then the
 * HUD, StepPlay updates the session and reports when the level is over, and EndLevel removes both.
 * A leaving message becomes a pending action through Leave, and CarryOutAction later turns that
 * action into another level or a change of game part. Mouse input goes to the session, while the
 * keys serve as cheats.
 */
#include "game/minigame/TMiniGame.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameHud.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/screens/kit/screen_flow.h"

using OC50::TString;

namespace {

constexpr int kMgFirstLevelWithStore = 4;
constexpr int kMgLastLevel = 6;

} // namespace

TGameGlobals<TSessionScreen> TMiniGame::LuaGlobals() {
    static constexpr TGameGlobal<TSessionScreen> kGlobals[] = {
        {"SendMiniGameMessage", &PushGameMember<&TSessionScreen::SendSessionMessage>,
         "drives the mini-game window: \"show\", \"start_panel\", \"gameplay\", \"finish_panel\", \"hide\" and "
         "the leaving messages (\"next_level\", \"main_game\", \"main_menu\", ...)"},
    };
    return kGlobals;
}

TMiniGame::TMiniGame()
    : TGameWindowType({LuaGlobals(), "minigame/game_ui/blackbox",
                       "DoModal('scripts/minigame/start.lua')", "DoModal('scripts/minigame/pause.lua')",
                       kNextLevel}) {}

TMiniGame::~TMiniGame() {
    m_hud.reset();
    DestroySession();
    SetGameCursor(0);
}

const char* TMiniGame::GetClassName() const { return "TMiniGame"; }

void TMiniGame::MakeLevel() {
    TMiniGameSession::Create();
    // Remembers which session this window made. GetSession returns it only while it is still the
    // running one, so the methods here test for null on each use.
    m_session.Set(TMiniGameSession::GetInstance());
    TMiniGameSession* session = GetSession();
    // Hints already queued at the start turn the tutorials on before the first step of play.
    ShowTutorialsOff(session && !session->IsHintQueueEmpty());
    // A HUD of an earlier level goes before the new one is made.
    m_hud.reset();
    m_hud = std::make_unique<TMiniGameHud>();
    if (TMiniGameEffectHolder* effects = session ? session->GetEffectHolder() : nullptr)
        effects->AddGlassIn();
}

void TMiniGame::OnGameplay() {
    if (TMiniGameEffectHolder* effects = GetSession() ? GetSession()->GetEffectHolder() : nullptr)
        effects->AddLevelStart();
}

void TMiniGame::OpenFinishPanel() {
    PlayGameSound("audio/sfx/mg_level_finish.ogg");
    // Play has stopped: the hand over a fruit goes.
    SetGameCursor(0);
    SetState(kFinishPanel);
    ShowTutorialsOff(false);
    RunPanel("DoModal('scripts/minigame/finish.lua')");
}

void TMiniGame::OnLeavingMessage(const TString& message) {
    // The texts are compared exactly and at most one branch runs. Each one only records an action
    // through Leave; the level number is not touched until CarryOutAction.
    if (message == "prev_level")
        Leave(kPreviousLevel);
    else if (message == "next_level")
        Leave(GetMgLevelNumber() == kMgLastLevel ? kMainMenu : kNextLevel);
    else if (message == "restart_level")
        Leave(kRestartLevel);
    else if (message == "main_game")
        Leave(kMainGame);
    else if (message == "main_menu")
        Leave(kMainMenu);
}

void TMiniGame::Leave(int32_t action) {
    SetGameCursor(0);
    TSessionScreen::Leave(action);
}

void TMiniGame::DestroySession() {
    // Only this window's session.
    if (GetSession())
        TMiniGameSession::Destroy();
    m_session.Clear();
}

void TMiniGame::UpdateHud() {
    // There is no HUD between EndLevel and the next MakeLevel.
    if (m_hud)
        m_hud->Update();
}

bool TMiniGame::StepPlay() {
    TMiniGameSession* session = GetSession();
    // Without a session the level is never reported as over.
    if (!session)
        return false;
    session->Update();
    // The queue can be empty while its last hint is still current, so both are asked; the
    // tutorials go off only when neither holds a hint.
    ShowTutorialsOff(!session->IsHintQueueEmpty() || session->HasCurrentHint());
    return session->IsLevelOver();
}

void TMiniGame::EndLevel() {
    DestroySession();
    m_hud.reset();
}

void TMiniGame::CarryOutAction() {
    // The level number changes before "show" is sent, so that the level shown next is the new one.
    // A restart sends the same message with the number left alone.
    switch (GetPendingAction()) {
    case kPreviousLevel:
        AddMgLevelNumber(-1);
        SendMiniGameMessage("show");
        break;
    case kNextLevel:
        AddMgLevelNumber(+1);
        SendMiniGameMessage("show");
        break;
    case kRestartLevel:
        SendMiniGameMessage("show");
        break;
    case kMainGame:
        HandOverTo(GetMainGameText());
        break;
    case kMainMenu:
        HandOverTo(GamePartSwapText(kGamePartMainMenu));
        break;
    default:
        break;
    }
}

TString TMiniGame::GetMainGameText() {
    const int32_t level = GetLevelNumber();
    // Takes the main game's level number, not the mini-game's. Level 3 gives the level screen, as
    // does a later level that opens a world; any other level from 4 on gives the store.
    if (level == GetFirstLevelOfWorld() || level < kMgFirstLevelWithStore)
        return GamePartSwapText(kGamePartLevel);
    return GamePartSwapText(kGamePartStore);
}

bool TMiniGame::OnMouseDown(const OC50::TPoint& point) {
    if (TMiniGameSession* session = GetSession())
        session->OnMouseDown(point);
    // The press counts as handled even when no session is there to receive it.
    return true;
}

bool TMiniGame::OnMouseMove(const OC50::TPoint& point) {
    if (TMiniGameSession* session = GetSession())
        session->SetMousePosition(point);
    return true;
}

bool TMiniGame::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    const char letter = char(uint8_t(key));
    TResourceManager* resources = TResourceManager::GetInstance();
    // The configuration is read again before the screen script runs, so the rebuilt mini-game uses
    // the fresh values.
    if (letter == 'R') {
        if (resources)
            resources->ReloadConfig();
        RunScreenScript(GamePartSwapText(kGamePartMiniGame));
    }
    TMiniGameSession* session = GetSession();
    // These two keys send the same messages as the dialogs, so they take the normal way out
    // through Leave, including the wrap to the main menu after the last level.
    if (session && letter == 'B')
        SendMiniGameMessage("prev_level");
    if (session && letter == 'N')
        SendMiniGameMessage("next_level");
    // The sum is made in 64 bits and then limited, so a score of 2147483647 stays there and does
    // not overflow.
    if (session && letter == 'H')
        session->SetScore(SaturateToInt32(int64_t(GetMgLevelScore(-1)) + 1));
    if (session && letter == 'Y')
        session->ClearTimeLeft();
    if (session && letter == 'T')
        session->ResetTimeLeft();
    // The digit is the level number itself: '3' - '0' is 3. No session is needed, since the script
    // starts the mini-game anew.
    if (letter >= '1' && letter <= '5') {
        SetMgLevelNumber(letter - '0');
        if (resources)
            resources->ReloadConfig();
        RunScreenScript(GamePartSwapText(kGamePartMiniGame));
    }
    return true;
}

