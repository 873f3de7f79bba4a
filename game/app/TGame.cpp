/*
 * Runs one level from its making to the choice of what follows it. MakeLevel creates the session
 * and then its HUD, StepPlay advances the session and tells when it is over, and OpenFinishPanel
 * picks the panel from its result. A leaving message becomes a pending action, which
 * CarryOutAction turns into the next level, the store, a cutscene, a mini-game, the map or the
 * menu. The session can be absent, so the methods that use it check for null first.
 */
#include "game/app/TGame.h"

#include "core/shell/TPrefsDB.h"
#include "core/shell/TWindowEvent.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/player/player_progress.h"
#include "game/screens/hud/TLevelHud.h"
#include "game/screens/kit/screen_flow.h"

#include <iterator>

using OC50::TString;

namespace {

constexpr int kFinalLevel = 60;
constexpr int kFirstLevelWithStore = 4;

constexpr const char* kOpenStore = "SwapToModal('scripts/game/store.lua');SetFocus('storewindow');";

} // namespace

TGameGlobals<TSessionScreen> TGame::LuaGlobals() {
    static constexpr TGameGlobal<TSessionScreen> kGlobals[] = {
        {"SendGameMessage", &PushGameMember<&TSessionScreen::SendSessionMessage>,
         "drives the level window: \"show\", \"start_panel\", \"gameplay\", \"finish_panel\", \"hide\" and the "
         "leaving messages (\"next_level\", \"metamap\", \"main_menu\", ...)"},
    };
    return kGlobals;
}

TGame::TGame()
    : TGameWindowType({LuaGlobals(), "game/game_ui/blackbox", "DoModal('scripts/game/start.lua')",
                       "DoModal('scripts/game/pause.lua')", kNextLevel}) {}

TGame::~TGame() {
    // The level's HUD goes first.
    m_hud.reset();
    // Only this window's session: a newer level window may have made its own since.
    if (GetSession())
        TLevelSession::DestroyInstance();
    m_session.Clear();
}

const char* TGame::GetClassName() const { return "TGame"; }

void TGame::OnLeavingMessage(const TString& message) {
    // The position of a message is the action number given to Leave ("metamap" gives 4), so this
    // order must stay in step with the constants CarryOutAction switches on. A message not listed
    // here does nothing.
    static const char* const kLeavingMessages[] = {"prev_level", "next_level", "next_level_store",
                                                   "restart_level", "metamap", "main_menu"};
    for (int32_t action = 0; action < int32_t(std::size(kLeavingMessages)); ++action)
        if (message == kLeavingMessages[action]) {
            Leave(action);
            return;
        }
}

void TGame::MakeLevel() {
    // A HUD of an earlier level ends here, before the new level's.
    m_hud.reset();
    TLevelSession::Create();
    // TAppLevelSession::Get casts dynamically, so this window gets null if the session just
    // created is of another type.
    m_session.Set(TAppLevelSession::Get());
    ShowTutorialsOff(GetSession() && !GetSession()->IsHintQueueEmpty());
    m_hud = std::make_unique<TLevelHud>();
}

void TGame::OpenFinishPanel() {
    TAppLevelSession* session = GetSession();
    // Without a level there is no result to show.
    if (!session)
        return;
    const int32_t result = session->GetResult();
    SetState(kFinishPanel);
    ShowTutorialsOff(false);
    // The expert value alone is not enough for the top panel: result 2 with a task still open
    // falls to the next branch and shows the same panel as result 1.
    if (result == 2 && session->AreAllTasksDone()) {
        PlayGameSound("audio/sfx/level_expert.ogg");
        RunPanel("DoModal('scripts/game/excellent.lua')");
    } else if (result == 1 || result == 2) {
        PlayGameSound("audio/sfx/level_goal.ogg");
        RunPanel("DoModal('scripts/game/normal.lua')");
    } else {
        PlayGameSound("audio/sfx/level_fail.ogg");
        RunPanel("DoModal('scripts/game/fail.lua')");
    }
}

void TGame::UpdateHud() {
    if (m_hud)
        m_hud->Update();
}

bool TGame::StepPlay() {
    TAppLevelSession* session = GetSession();
    if (!session)
        return false;
    session->Update();
    ShowTutorialsOff(!session->IsHintQueueEmpty() || session->IsHintShown());
    // Asked anew rather than remembered: in the frame that records the result, Update goes on to
    // check trophies, and a panel queued there keeps the level from being over until it is gone.
    return session->IsLevelOver();
}

void TGame::OnFadeOutStep() {
    RunScreenScript("DestroyWindow('hint_button')");
    RunScreenScript("DestroyWindow('trophy_ok')");
}

void TGame::EndLevel() {
    if (GetSession())
        TLevelSession::DestroyInstance();
    m_session.Clear();
    m_hud.reset();
}

void TGame::CarryOutAction() {
    switch (GetPendingAction()) {
    case kPreviousLevel:
        AddLevelNumber(-1);
        ShowNextLevel();
        break;
    case kNextLevel:
        AddLevelNumber(+1);
        ShowNextLevel();
        break;
    case kNextLevelBetween:
        // The final level has no successor, so the level number stays at 60 and only the cutscene
        // lookup uses 61. Without a resource manager the chapter is 0.
        if (GetLevelNumber() == kFinalLevel) {
            if (TPlayerSettings* settings = TPlayerSettings::GetInstance())
                if (OC50::TPrefsDB* prefs = settings->GetPrefsDB())
                    prefs->SetInt("final_scene_shown", 1, prefs->GetCurrentUser(), true);
            TResourceManager* resources = TResourceManager::GetInstance();
            SetCutsceneChapter(resources ? resources->GetCutSceneForLevel(kFinalLevel + 1) : 0);
            HandOverTo(GamePartSwapText(kGamePartCutScene));
            break;
        }
        AddLevelNumber(+1);
        GoToLevelAfterOthers(GetLevelNumber(), true);
        break;
    case kRestartLevel:
        // A restart passes false, so it does not lead through a cutscene or mini-game again,
        // though the store can still open.
        GoToLevelAfterOthers(GetLevelNumber(), false);
        break;
    case kMetaMap:
        HandOverTo(GamePartSwapText(kGamePartMetaMap));
        break;
    case kMainMenu:
        HandOverTo(GamePartSwapText(kGamePartMainMenu));
        break;
    default:
        break;
    }
}

// Tries the stops before a level in a fixed order: cutscene, mini-game, store, then the level
// itself. Each hand-over returns at once, so a level with both a cutscene and a mini-game gets
// only the cutscene from this call.
void TGame::GoToLevelAfterOthers(int32_t level, bool allowBetween) {
    TResourceManager* resources = TResourceManager::GetInstance();
    if (allowBetween && resources) {
        if (const int32_t chapter = resources->GetCutSceneForLevel(level); chapter > 0) {
            SetCutsceneChapter(chapter);
            HandOverTo(GamePartSwapText(kGamePartCutScene));
            return;
        }
        if (const int32_t miniGameLevel = resources->GetMiniGameForLevel(level); miniGameLevel > 0) {
            SetMgLevelNumber(miniGameLevel);
            HandOverTo(GamePartSwapText(kGamePartMiniGame));
            return;
        }
    }
    // Levels 1 to 3 and the first level of a world skip the store. Level 4 is the earliest that
    // can open it, unless it begins a world.
    if (level == GetFirstLevelOfWorld() || level < kFirstLevelWithStore) {
        ShowNextLevel();
        return;
    }
    HandOverTo(kOpenStore);
}

void TGame::ShowNextLevel() {
    // The art of another world is not loaded: a level across a world's edge comes through the
    // loading screen.
    TResourceManager* resources = TResourceManager::GetInstance();
    const int32_t loaded = resources ? resources->GetLevelGroupWorld() : 0;
    // A loaded world of 0, which also stands for no resource manager, gives nothing to compare, so
    // the level is then shown in this window.
    if (loaded != 0 && loaded != GetCurrentWorld()) {
        HandOverTo(GamePartSwapText(kGamePartLevel));
        return;
    }
    SendGameMessage("show");
}

bool TGame::OnMouseDown(const OC50::TPoint& point) {
    if (TAppLevelSession* session = GetSession())
        session->OnMouseDown(point);
    return true;
}

// Only stores the position; the session tests it for hovering in its next Update, whereas a click
// is routed at once.
bool TGame::OnMouseMove(const OC50::TPoint& point) {
    if (TAppLevelSession* session = GetSession())
        session->SetMousePosition(point);
    return true;
}

bool TGame::OnKeyDown(int8_t key, int modifiers) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    const char letter = char(uint8_t(key));
    // Handled before the session check, so it works without a running level. The configuration is
    // reloaded first, so the level entered afterwards is built from the new data.
    if (letter == 'R') {
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
        RunScreenScript(GamePartSwapText(kGamePartLevel));
        return true;
    }
    TAppLevelSession* session = GetSession();
    if (!session)
        return true;
    const bool shift = (uint32_t(modifiers) & OC50::TWindowEvent::kShift) != 0;
    switch (letter) {
    case 'B': SendGameMessage("prev_level"); break;
    case 'N':
    case 'M':
        // The expert result is recorded and committed before the message is sent, while the level
        // number is still that of this level. N then takes the way through cutscene, mini-game or
        // store; M goes straight to the next level.
        RecordLevelResult(2);
        TAppLevelSession::CommitProgress();
        SendGameMessage(letter == 'N' ? "next_level_store" : "next_level");
        break;
    case 'Y': session->EndTime(); break;
    case 'T': session->RestartTimer(); break;
    case 'G': session->ReachGoal(); break;
    case 'E': session->ReachExpert(); break;
    case 'S': session->FillBonus(); break;
    case 'P': session->CompleteNextTask(); break;
    case 'X': session->ShowNextTrophy(); break;
    case 'Z': session->ShowPreviousTrophy(); break;
    case '1':
        // Shift chooses between two uses of the keys 1 and 2: with it they step a trophy counter,
        // without it they change the customers' mood by one. The keys 3 to 6 act only with Shift.
        if (shift)
            session->StepDrinkCounter();
        else
            session->ChangeCustomersMood(-1);
        break;
    case '2':
        if (shift)
            session->StepJuiceCounter();
        else
            session->ChangeCustomersMood(+1);
        break;
    case '3': if (shift) session->StepCustomerCounter(); break;
    case '4': if (shift) session->StepMonkeyCounter(); break;
    case '5': if (shift) session->StepSaluteCounter(); break;
    case '6': if (shift) session->StepTipsCounter(); break;
    default: break;
    }
    return true;
}

