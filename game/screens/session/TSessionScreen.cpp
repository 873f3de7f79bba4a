/*
 * Runs levels through a state machine with two drivers: messages, which the panels' scripts send,
 * and the timer steps. "show" builds a level behind black, and the timer dims the black and sends
 * "start_panel" itself. "gameplay" then lets the timer step play until it is over, and "hide"
 * starts the fade-out, at whose end the level is ended and the pending action carried out. The
 * state, the overlay's alpha and the held pause are shared by both drivers.
 */
#include "game/screens/session/TSessionScreen.h"

#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/sprites/TSprite.h"
#include "core/windows/TWindowManager.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/screens/TScreenFade.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/runtime/game_lua.h"
#include "game/screens/kit/screen_flow.h"

using OC50::TString;

namespace {

constexpr int32_t kOverlayLayer = 1;
// Stretched eightfold, a texture of 128 by 96 pixels is enough to cover 1024 by 768.
constexpr float kOverlayScale = 8.0f;
constexpr float kScreenCentreX = 512.0f;
constexpr float kScreenCentreY = 384.0f;
// The fade-in dims the black from 1 to 0.7 and then drops it; the fade-out takes it from 0 to 1.
constexpr float kFadeInSpeed = 1.7f;
constexpr float kFadeInEnd = 0.7f;
constexpr float kFadeOutSpeed = 3.0f;

} // namespace

TSessionScreen::TSessionScreen(const TScripts& scripts)
    : m_scripts(scripts), m_pendingAction(scripts.nextLevelAction) {
    BindGameGlobals(*this, m_scripts.globals);
}

TSessionScreen::~TSessionScreen() {
    HoldGamePause(false);
    UnbindGameGlobals(*this, m_scripts.globals);
    m_overlay.reset();
}

void TSessionScreen::Init(OC50::TWindowStyle& style) {
    TScreenWindow::Init(style);
    TResourceManager* resources = TResourceManager::GetInstance();
    m_overlay = OC50::TSprite::Create(kOverlayLayer, resources ? resources->GetTexture(m_scripts.overlayTexture) : nullptr);
    OC50::TDrawSpec& spec = m_overlay->GetDrawSpec();
    spec.matrix[2].x = kScreenCentreX;
    spec.matrix[2].y = kScreenCentreY;
    spec.matrix.Scale(kOverlayScale);
    spec.alpha = 1.0f;
}

void TSessionScreen::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    ShowTutorialsOff(false);
    // Sent from here and not from the constructor, because "show" calls MakeLevel, which is pure
    // virtual until the window below is built.
    SendSessionMessage("show");
}

void TSessionScreen::Draw() { DrawScreenSprites(); }

void TSessionScreen::PostDraw() {
    // The exact comparison holds because a clear overlay is assigned 0, never reached by
    // subtraction.
    if (m_fadeAlpha == 0.0f || !m_overlay)
        return;
    // Over everything of the frame but the cursor, the click effects included.
    if (TScreenFade::Request(m_overlay, m_fadeAlpha))
        return;
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    if (!renderer || !renderer->Begin2d())
        return;
    m_overlay->GetDrawSpec().alpha = m_fadeAlpha;
    m_overlay->Draw(OC50::TDrawSpec(OC50::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
    renderer->End2d();
}

void TSessionScreen::SendSessionMessage(TString message) {
    if (message == "show") {
        // Play stands still until the start panel: one pause, however often "show" comes first.
        HoldGamePause(true);
        // Left set from an earlier hand-over, this would make the timer skip the next fade-out for
        // good.
        m_handedOver = false;
        MakeLevel();
        m_fadeAlpha = 1.0f;
        m_state = kFadingIn;
        TSoundPlayer::GetInstance()->StopSounds();
    } else if (message == "start_panel") {
        HoldGamePause(false);
        // The state first: a panel that answers at once must not be overwritten.
        m_state = kStartPanel;
        RunPanel(m_scripts.startPanel);
    } else if (message == "gameplay") {
        // Play needs the game's clock, also when the start panel was skipped.
        HoldGamePause(false);
        // Set before the call, so that a state chosen inside OnGameplay is kept.
        m_state = kPlaying;
        OnGameplay();
    } else if (message == "finish_panel") {
        // The state is not changed here. While OpenFinishPanel leaves it at kPlaying and StepPlay
        // still answers true, each timer step sends "finish_panel" again.
        OpenFinishPanel();
    } else if (message == "hide") {
        Leave(m_pendingAction);
    } else {
        OnLeavingMessage(message);
    }
}

void TSessionScreen::Leave(int32_t action) {
    // Starts from clear even when the fade-in was still running; a second call during the fade-out
    // starts that over.
    m_fadeAlpha = 0.0f;
    m_state = kFadingOut;
    m_pendingAction = action;
}

bool TSessionScreen::OnTimer() {
    TGlobals* globals = TGlobals::GetInstance();
    globals->UpdateTimers();
    UpdateHud();
    // The fades use the UI timer because the fade-in runs while the game pause is held.
    const float dt = globals->GetUITimer().GetDelta();
    switch (m_state) {
    case kFadingIn:
        // With steps of 0.05 seconds the alpha goes 0.915, 0.83, 0.745, 0.66; the fourth is below
        // 0.7, so the black is dropped and the start panel opens.
        m_fadeAlpha -= kFadeInSpeed * dt;
        if (m_fadeAlpha <= kFadeInEnd) {
            m_fadeAlpha = 0.0f;
            SendSessionMessage("start_panel");
        }
        break;
    case kPlaying:
        if (StepPlay())
            SendSessionMessage("finish_panel");
        break;
    case kFadingOut:
        if (m_handedOver)
            break;
        OnFadeOutStep();
        m_fadeAlpha += kFadeOutSpeed * dt;
        if (m_fadeAlpha >= 1.0f) {
            m_fadeAlpha = 1.0f;
            // The old level ends before the action, which may make the next one. The action has to
            // change the state or hand the screen over, or the next timer step comes through here
            // again.
            EndLevel();
            // Between levels play is not held: the next "show" takes its own pause.
            HoldGamePause(false);
            CarryOutAction();
        }
        break;
    default:
        break;
    }
    OC50::TWindowManager::InvalidateInstance();
    return true;
}

bool TSessionScreen::OnChar(TString character) {
    if (character.IsEmpty() || character.CStr()[0] != '\x1b')
        return false;
    RunPanel(m_scripts.pausePanel);
    return true;
}

void TSessionScreen::HandOverTo(const TString& code) {
    // Set before the script runs, so a timer step that comes during or after it finds the screen
    // already given away.
    m_handedOver = true;
    RunScreenScript(code);
}

void TSessionScreen::HoldGamePause(bool hold) {
    // Only a change reaches the counted pause: "start_panel" followed by "gameplay" releases twice
    // but gives back one.
    if (hold == m_holdsGamePause)
        return;
    m_holdsGamePause = hold;
    if (TGlobals* globals = TGlobals::GetInstance())
        globals->SetGamePause(hold);
}

void TSessionScreen::ShowTutorialsOff(bool show) { ShowChild(*this, "tutorials_off", show); }

void TSessionScreen::RunPanel(const char* code) {
    if (OC50::TWindowManager* manager = OC50::TWindowManager::Instance())
        manager->DoLuaString(this, code);
}
