#include "game/app/TGame.h"

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TWindowEvent.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/TGlobals.h"
#include "game/core/TPlayerSettings.h"
#include "game/core/TResourceManager.h"
#include "game/core/TSoundPlayer.h"
#include "game/core/game_lua.h"
#include "game/core/player_progress.h"
#include "game/effects/TSpriteHolder.h"
#include "game/screens/TLevelHud.h"

#include <iterator>

using OC50::TString;

namespace {

constexpr int kTimerPeriodMs = 16;
constexpr int kTimerMode = 1;
constexpr int32_t kOverlayLayer = 1;
constexpr float kOverlayScale = 8.0f;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The fade-in dims the black from 1 to 0.7 and then drops it; the fade-out takes it from 0 to 1.
constexpr float kFadeInSpeed = 1.7f;
constexpr float kFadeInEnd = 0.7f;
constexpr float kFadeOutSpeed = 3.0f;
constexpr int kFinalLevel = 60;
constexpr int kFirstLevelWithStore = 4;

constexpr const char* kLoadMainMenu = "SetGamePart(1); SwapToModal('scripts/loader.lua');";
constexpr const char* kLoadLevel = "SetGamePart(2); SwapToModal('scripts/loader.lua');";
constexpr const char* kLoadMetaMap = "SetGamePart(4); SwapToModal('scripts/loader.lua');";
constexpr const char* kLoadMiniGame = "SetGamePart(5); SwapToModal('scripts/loader.lua');";
constexpr const char* kLoadCutScene = "SetGamePart(6); SwapToModal('scripts/loader.lua');";
constexpr const char* kOpenStore = "SwapToModal('scripts/game/store.lua');SetFocus('storewindow');";

OC50::TWindowManager* Manager() { return OC50::TWindowManager::Instance(); }

} // namespace

OC50::TWindow* TGame::Create() { return new TGame(); }

OC50::TClassId TGame::ClassId() { return reinterpret_cast<OC50::TClassId>(&TGame::Create); }

TGame::TGame() {
    if (lua_State* L = GameLuaState())
        OC50::LuaBindMember(L, "SendGameMessage", this, &TGame::SendGameMessage);
}

TGame::~TGame() {
    // The level's HUD goes first.
    m_hud.reset();
    // Only this window's session: a newer level window may have made its own since.
    if (GetSession())
        TLevelSession::DestroyInstance();
    m_session.Clear();
    HoldGamePause(false);
    UnbindGameGlobals(*this, {"SendGameMessage"});
    m_overlay.reset();
}

const char* TGame::GetClassName() const { return "TGame"; }

bool TGame::IsKindOf(OC50::TClassId id) const { return id == ClassId() || TWindow::IsKindOf(id); }

bool TGame::IsA(OC50::TClassId id) const { return IsKindOf(id); }

void TGame::Init(OC50::TWindowStyle& style) {
    TWindow::Init(style);
    TResourceManager* resources = TResourceManager::GetInstance();
    m_overlay = OC50::TSprite::Create(kOverlayLayer, resources ? resources->GetTexture("game/game_ui/blackbox") : nullptr);
    OC50::TDrawSpec& spec = m_overlay->GetDrawSpec();
    spec.matrix[2].x = float(kScreenWidth / 2);
    spec.matrix[2].y = float(kScreenHeight / 2);
    spec.matrix.Scale(kOverlayScale);
    spec.alpha = 1.0f;
    SetTimer(kTimerPeriodMs, kTimerMode);
    if (OC50::TModalWindow* modal = GetParentModal())
        modal->SetDefaultFocus(this);
}

void TGame::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    ShowTutorialsOff(false);
    SendGameMessage("show");
}

void TGame::Draw() {
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    if (!renderer || !renderer->Begin2d())
        return;
    renderer->FillRect(OC50::TRect(0, 0, kScreenWidth, kScreenHeight), OC50::TColor(0.0f, 0.0f, 0.0f, 1.0f));
    TSpriteHolder::Instance()->Draw(TSpriteHolder::kAllLayers);
    renderer->End2d();
}

void TGame::PostDraw() {
    if (m_fadeAlpha == 0.0f || !m_overlay)
        return;
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    if (!renderer || !renderer->Begin2d())
        return;
    m_overlay->GetDrawSpec().alpha = m_fadeAlpha;
    m_overlay->Draw(OC50::TDrawSpec(OC50::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
    renderer->End2d();
}

void TGame::SendGameMessage(TString message) {
    if (message == "show") {
        ShowLevel();
    } else if (message == "start_panel") {
        HoldGamePause(false);
        // The state first: a panel that answers at once must not be overwritten.
        m_state = kStartPanel;
        RunPanel("DoModal('scripts/game/start.lua')");
    } else if (message == "gameplay") {
        // Play needs the level's clock, also when the start panel was skipped.
        HoldGamePause(false);
        m_state = kPlaying;
    } else if (message == "finish_panel") {
        OpenResultPanel();
    } else if (message == "hide") {
        m_fadeAlpha = 0.0f;
        m_state = kFadingOut;
    } else {
        static const char* const kLeavingMessages[] = {"prev_level", "next_level", "next_level_store",
                                                       "restart_level", "metamap", "main_menu"};
        for (int32_t action = 0; action < int32_t(std::size(kLeavingMessages)); ++action)
            if (message == kLeavingMessages[action]) {
                Leave(action);
                return;
            }
    }
}

void TGame::ShowLevel() {
    // The level's clock stands still until the start panel; one pause, however often "show"
    // comes before it.
    HoldGamePause(true);
    m_handedOver = false;
    // A HUD of an earlier level ends here, before the new level's.
    m_hud.reset();
    TLevelSession::Create();
    m_session.Set(TAppLevelSession::Get());
    const TAppLevelSession* session = GetSession();
    ShowTutorialsOff(session && !session->IsHintQueueEmpty());
    m_hud = std::make_unique<TLevelHud>();
    m_fadeAlpha = 1.0f;
    m_state = kFadingIn;
    TSoundPlayer::GetInstance()->StopSounds();
}

void TGame::OpenResultPanel() {
    TAppLevelSession* session = GetSession();
    // Without a level there is no result to show.
    if (!session)
        return;
    const int32_t result = session->GetResult();
    m_state = kResultPanel;
    ShowTutorialsOff(false);
    TSoundPlayer* sounds = TSoundPlayer::GetInstance();
    if (result == 2 && session->AreAllTasksDone()) {
        sounds->PlaySound("audio/sfx/level_expert.ogg");
        RunPanel("DoModal('scripts/game/excellent.lua')");
    } else if (result == 1 || result == 2) {
        sounds->PlaySound("audio/sfx/level_goal.ogg");
        RunPanel("DoModal('scripts/game/normal.lua')");
    } else {
        sounds->PlaySound("audio/sfx/level_fail.ogg");
        RunPanel("DoModal('scripts/game/fail.lua')");
    }
}

void TGame::Leave(int32_t action) {
    m_fadeAlpha = 0.0f;
    m_state = kFadingOut;
    m_pendingAction = action;
}

bool TGame::OnTimer() {
    TGlobals* globals = TGlobals::GetInstance();
    globals->UpdateTimers();
    if (m_hud)
        m_hud->Update();
    const float dt = globals->GetUITimer().GetDelta();
    switch (m_state) {
    case kFadingIn:
        m_fadeAlpha -= kFadeInSpeed * dt;
        if (m_fadeAlpha <= kFadeInEnd) {
            m_fadeAlpha = 0.0f;
            SendGameMessage("start_panel");
        }
        break;
    case kPlaying:
        if (TAppLevelSession* session = GetSession()) {
            session->Update();
            ShowTutorialsOff(!session->IsHintQueueEmpty() || session->IsHintShown());
            if (session->IsLevelOver())
                SendGameMessage("finish_panel");
        }
        break;
    case kFadingOut:
        if (m_handedOver)
            break;
        RunScript("DestroyWindow('hint_button')");
        RunScript("DestroyWindow('trophy_ok')");
        m_fadeAlpha += kFadeOutSpeed * dt;
        if (m_fadeAlpha >= 1.0f) {
            m_fadeAlpha = 1.0f;
            EndLevel();
        }
        break;
    default:
        break;
    }
    if (OC50::TWindowManager* manager = Manager())
        manager->Invalidate();
    return true;
}

void TGame::EndLevel() {
    if (GetSession())
        TLevelSession::DestroyInstance();
    m_session.Clear();
    m_hud.reset();
    // Between levels play is not held: the next "show" takes its own pause.
    HoldGamePause(false);
    CarryOutAction();
}

void TGame::CarryOutAction() {
    switch (m_pendingAction) {
    case kPreviousLevel:
        AddLevelNumber(-1);
        ShowNextLevel();
        break;
    case kNextLevel:
        AddLevelNumber(+1);
        ShowNextLevel();
        break;
    case kNextLevelBetween:
        if (GetLevelNumber() == kFinalLevel) {
            if (TPlayerSettings* settings = TPlayerSettings::GetInstance())
                if (OC50::TPrefsDB* prefs = settings->GetPrefsDB())
                    prefs->SetInt("final_scene_shown", 1, prefs->GetCurrentUser(), true);
            TResourceManager* resources = TResourceManager::GetInstance();
            SetCutsceneChapter(resources ? resources->GetCutSceneForLevel(kFinalLevel + 1) : 0);
            m_handedOver = true;
            RunScript(kLoadCutScene);
            break;
        }
        AddLevelNumber(+1);
        GoToLevelAfterOthers(GetLevelNumber(), true);
        break;
    case kRestartLevel:
        GoToLevelAfterOthers(GetLevelNumber(), false);
        break;
    case kMetaMap:
        m_handedOver = true;
        RunScript(kLoadMetaMap);
        break;
    case kMainMenu:
        m_handedOver = true;
        RunScript(kLoadMainMenu);
        break;
    default:
        break;
    }
}

void TGame::GoToLevelAfterOthers(int32_t level, bool allowBetween) {
    TResourceManager* resources = TResourceManager::GetInstance();
    if (allowBetween && resources) {
        if (const int32_t chapter = resources->GetCutSceneForLevel(level); chapter > 0) {
            SetCutsceneChapter(chapter);
            m_handedOver = true;
            RunScript(kLoadCutScene);
            return;
        }
        if (const int32_t miniGameLevel = resources->GetMiniGameForLevel(level); miniGameLevel > 0) {
            SetMgLevelNumber(miniGameLevel);
            m_handedOver = true;
            RunScript(kLoadMiniGame);
            return;
        }
    }
    if (level == GetFirstLevelOfWorld() || level < kFirstLevelWithStore) {
        ShowNextLevel();
        return;
    }
    m_handedOver = true;
    RunScript(kOpenStore);
}

void TGame::ShowNextLevel() {
    // The art of another world is not loaded: a level across a world's edge comes through the
    // loading screen.
    TResourceManager* resources = TResourceManager::GetInstance();
    const int32_t loaded = resources ? resources->GetLevelGroupWorld() : 0;
    if (loaded != 0 && loaded != GetCurrentWorld()) {
        m_handedOver = true;
        RunScript(kLoadLevel);
        return;
    }
    SendGameMessage("show");
}

bool TGame::OnMouseDown(const OC50::TPoint& point) {
    if (TAppLevelSession* session = GetSession())
        session->OnMouseDown(point);
    return true;
}

bool TGame::OnMouseMove(const OC50::TPoint& point) {
    if (TAppLevelSession* session = GetSession())
        session->SetMousePosition(point);
    return true;
}

bool TGame::OnChar(TString character) {
    if (character.IsEmpty() || character.CStr()[0] != '\x1b')
        return false;
    RunPanel("DoModal('scripts/game/pause.lua')");
    return true;
}

bool TGame::OnKeyDown(int8_t key, int modifiers) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    const char letter = char(uint8_t(key));
    if (letter == 'R') {
        if (TResourceManager* resources = TResourceManager::GetInstance())
            resources->ReloadConfig();
        RunScript(kLoadLevel);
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

TAppLevelSession* TGame::GetSession() const { return m_session.IfRunning(TLevelSession::GetInstance()); }

void TGame::HoldGamePause(bool hold) {
    if (hold == m_holdsGamePause)
        return;
    m_holdsGamePause = hold;
    TGlobals::GetInstance()->SetGamePause(hold);
}

void TGame::ShowTutorialsOff(bool show) {
    if (TWindow* button = FindChild("tutorials_off", -1)) {
        button->SetEnabled(show);
        button->SetVisible(show);
    }
}

void TGame::RunPanel(const char* code) {
    if (OC50::TWindowManager* manager = Manager())
        manager->DoLuaString(this, code);
}

void TGame::RunScript(const char* code) {
    OC50::TWindowManager* manager = Manager();
    if (OC50::TWindowScript* script = manager ? manager->GetScript() : nullptr)
        script->DoLuaString(code, -1);
}
