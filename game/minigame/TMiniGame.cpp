#include "game/minigame/TMiniGame.h"

#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/core/TGlobals.h"
#include "game/core/TPlayerSettings.h"
#include "game/core/TResourceManager.h"
#include "game/core/TSoundPlayer.h"
#include "game/core/game_lua.h"
#include "game/core/game_tables.h"
#include "game/core/game_utils.h"
#include "game/core/player_progress.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameHud.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/screens/screen_flow.h"

using OC50::TString;

namespace {

constexpr int32_t kMgBlackBoxLayer = 1;
constexpr float kMgBlackBoxScale = 8.0f;
constexpr float kMgScreenCentreX = 512.0f;
constexpr float kMgScreenCentreY = 384.0f;
// The fade-in dims the black from 1 to 0.7 and then drops it; the fade-out takes it from 0 to 1.
constexpr float kMgFadeInSpeed = 1.7f;
constexpr float kMgFadeInEnd = 0.7f;
constexpr float kMgFadeOutSpeed = 3.0f;
constexpr int kMgFirstLevelWithStore = 4;
constexpr int kMgLastLevel = 6;

} // namespace

TMiniGame::TMiniGame() {
    if (lua_State* L = GameLuaState())
        OC50::LuaBindMember(L, "SendMiniGameMessage", this, &TMiniGame::SendMiniGameMessage);
}

TMiniGame::~TMiniGame() {
    DeleteHud();
    DestroySession();
    SetGameCursor(0);
    HoldGamePause(false);
    UnbindGameGlobals(*this, {"SendMiniGameMessage"});
    m_blackBox.reset();
}

const char* TMiniGame::GetClassName() const { return "TMiniGame"; }

void TMiniGame::Init(OC50::TWindowStyle& style) {
    TWindow::Init(style);
    TResourceManager* resources = TResourceManager::GetInstance();
    m_blackBox = OC50::TSprite::Create(kMgBlackBoxLayer,
                                       resources ? resources->GetTexture("minigame/game_ui/blackbox") : nullptr);
    OC50::TDrawSpec& spec = m_blackBox->GetDrawSpec();
    spec.matrix[2].x = kMgScreenCentreX;
    spec.matrix[2].y = kMgScreenCentreY;
    spec.matrix.Scale(kMgBlackBoxScale);
    spec.alpha = 1.0f;
    StartScreenTimer(*this);
}

void TMiniGame::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    ShowTutorialsOff(false);
    SendMiniGameMessage("show");
}

void TMiniGame::Draw() { DrawScreenSprites(); }

void TMiniGame::PostDraw() {
    if (m_fadeAlpha == 0.0f || !m_blackBox)
        return;
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    if (!renderer || !renderer->Begin2d())
        return;
    m_blackBox->GetDrawSpec().alpha = m_fadeAlpha;
    m_blackBox->Draw(OC50::TDrawSpec(OC50::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
    renderer->End2d();
}

void TMiniGame::SendMiniGameMessage(TString message) {
    if (message == "show") {
        // Play stands still until the start panel: one pause, however often "show" comes first.
        HoldGamePause(true);
        m_handedOver = false;
        CreateSession();
        CreateHud();
        if (TMiniGameEffectHolder* effects = GetSession() ? GetSession()->GetEffectHolder() : nullptr)
            effects->AddGlassIn();
        m_fadeAlpha = 1.0f;
        m_state = kShowing;
        TSoundPlayer::GetInstance()->StopSounds();
    } else if (message == "start_panel") {
        HoldGamePause(false);
        // The state first: a panel that answers at once must not be overwritten.
        m_state = kStartPanel;
        RunDialog("DoModal('scripts/minigame/start.lua')");
    } else if (message == "gameplay") {
        // Play needs the game's clock, also when the start panel was skipped.
        HoldGamePause(false);
        m_state = kGameplay;
        if (TMiniGameEffectHolder* effects = GetSession() ? GetSession()->GetEffectHolder() : nullptr)
            effects->AddLevelStart();
    } else if (message == "finish_panel") {
        TSoundPlayer::GetInstance()->PlaySound("audio/sfx/mg_level_finish.ogg");
        // Play has stopped: the hand over a fruit goes.
        SetGameCursor(0);
        m_state = kFinishPanel;
        ShowTutorialsOff(false);
        RunDialog("DoModal('scripts/minigame/finish.lua')");
    } else if (message == "hide") {
        Close(m_exitAction);
    } else if (message == "prev_level") {
        Close(kPrevLevel);
    } else if (message == "next_level") {
        Close(GetMgLevelNumber() == kMgLastLevel ? kMainMenu : kNextLevel);
    } else if (message == "restart_level") {
        Close(kRestartLevel);
    } else if (message == "main_game") {
        Close(kMainGame);
    } else if (message == "main_menu") {
        Close(kMainMenu);
    }
}

void TMiniGame::Close(int32_t exitAction) {
    SetGameCursor(0);
    m_fadeAlpha = 0.0f;
    m_state = kClosing;
    m_exitAction = exitAction;
}

void TMiniGame::CreateSession() {
    TMiniGameSession::Create();
    m_session.Set(TMiniGameSession::GetInstance());
    const TMiniGameSession* session = GetSession();
    ShowTutorialsOff(session && !session->IsHintQueueEmpty());
}

void TMiniGame::DestroySession() {
    // Only this window's session.
    if (GetSession())
        TMiniGameSession::Destroy();
    m_session.Clear();
}

void TMiniGame::CreateHud() {
    // A HUD of an earlier level goes before the new one is made.
    m_hud.reset();
    m_hud = std::make_unique<TMiniGameHud>();
}

void TMiniGame::DeleteHud() { m_hud.reset(); }

bool TMiniGame::StepFadeIn() {
    m_fadeAlpha -= kMgFadeInSpeed * TGlobals::GetInstance()->GetUITimer().GetDelta();
    if (m_fadeAlpha > kMgFadeInEnd)
        return false;
    m_fadeAlpha = 0.0f;
    return true;
}

bool TMiniGame::StepFadeOut() {
    m_fadeAlpha += kMgFadeOutSpeed * TGlobals::GetInstance()->GetUITimer().GetDelta();
    if (m_fadeAlpha < 1.0f)
        return false;
    m_fadeAlpha = 1.0f;
    return true;
}

bool TMiniGame::OnTimer() {
    TGlobals::GetInstance()->UpdateTimers();
    if (m_hud)
        m_hud->Update();
    switch (m_state) {
    case kShowing:
        if (StepFadeIn())
            SendMiniGameMessage("start_panel");
        break;
    case kGameplay:
        if (TMiniGameSession* session = GetSession()) {
            session->Update();
            ShowTutorialsOff(!session->IsHintQueueEmpty() || session->HasCurrentHint());
            if (session->IsLevelOver())
                SendMiniGameMessage("finish_panel");
        }
        break;
    case kClosing:
        if (!m_handedOver && StepFadeOut())
            RunExitAction();
        break;
    default:
        break;
    }
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

void TMiniGame::RunExitAction() {
    DestroySession();
    DeleteHud();
    // Between levels play is not held: the next "show" takes its own pause.
    HoldGamePause(false);
    switch (m_exitAction) {
    case kPrevLevel:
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
        m_handedOver = true;
        RunScreenScript(GetMainGameText());
        break;
    case kMainMenu:
        m_handedOver = true;
        RunScreenScript(GamePartSwapText(kGamePartMainMenu));
        break;
    default:
        break;
    }
}

TString TMiniGame::GetMainGameText() {
    const int32_t level = GetLevelNumber();
    if (level == GetFirstLevelOfWorld() || level < kMgFirstLevelWithStore)
        return GamePartSwapText(kGamePartLevel);
    return GamePartSwapText(kGamePartStore);
}

bool TMiniGame::OnMouseDown(const OC50::TPoint& point) {
    if (TMiniGameSession* session = GetSession())
        session->OnMouseDown(point);
    return true;
}

bool TMiniGame::OnMouseMove(const OC50::TPoint& point) {
    if (TMiniGameSession* session = GetSession())
        session->SetMousePosition(point);
    return true;
}

bool TMiniGame::OnChar(TString character) {
    if (character.IsEmpty() || character.CStr()[0] != '\x1b')
        return false;
    RunDialog("DoModal('scripts/minigame/pause.lua')");
    return true;
}

bool TMiniGame::OnKeyDown(int8_t key, int) {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    if (!settings || !settings->CheatsEnabled())
        return true;
    const char letter = char(uint8_t(key));
    TResourceManager* resources = TResourceManager::GetInstance();
    if (letter == 'R') {
        if (resources)
            resources->ReloadConfig();
        RunScreenScript(GamePartSwapText(kGamePartMiniGame));
    }
    TMiniGameSession* session = GetSession();
    if (session && letter == 'B')
        SendMiniGameMessage("prev_level");
    if (session && letter == 'N')
        SendMiniGameMessage("next_level");
    if (session && letter == 'H')
        session->SetScore(SaturateToInt32(int64_t(GetMgLevelScore(-1)) + 1));
    if (session && letter == 'Y')
        session->ClearTimeLeft();
    if (session && letter == 'T')
        session->ResetTimeLeft();
    if (letter >= '1' && letter <= '5') {
        SetMgLevelNumber(letter - '0');
        if (resources)
            resources->ReloadConfig();
        RunScreenScript(GamePartSwapText(kGamePartMiniGame));
    }
    return true;
}

TMiniGameSession* TMiniGame::GetSession() const {
    return m_session.IfRunning(TMiniGameSession::GetInstance());
}

void TMiniGame::HoldGamePause(bool hold) {
    if (hold == m_holdsGamePause)
        return;
    m_holdsGamePause = hold;
    if (TGlobals* globals = TGlobals::GetInstance())
        globals->SetGamePause(hold);
}

void TMiniGame::ShowTutorialsOff(bool show) { ShowChild(*this, "tutorials_off", show); }

void TMiniGame::RunDialog(const char* code) {
    if (OC50::TWindowManager* manager = OC50::TWindowManager::Instance())
        manager->DoLuaString(this, code);
}
