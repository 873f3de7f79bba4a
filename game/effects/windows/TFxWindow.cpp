/*
 * Makes one effect sprite from the window's style, centres it and draws it on top of the window's
 * own drawing pass. PostChildrenInit creates the sprite on the shared animation task and gives
 * that task the UI timer's clock. From then on OnTimer updates the game's timers and invalidates
 * the windows, which leads back to PostDraw. OnSetFocus keeps the window from holding a focus that
 * belongs to another control of the same dialog.
 */
#include "game/effects/windows/TFxWindow.h"

#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"
#include "game/core/runtime/TGlobals.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"

namespace {

constexpr int32_t kFxWindowLayer = 1;

} // namespace

TFxWindow::TFxWindow() = default;

TFxWindow::~TFxWindow() = default;

const char* TFxWindow::GetClassName() const { return "TFxWindow"; }

void TFxWindow::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    TFxSpriteAnimTask* task = TFxSpriteAnimTask::Instance();
    m_effect = TFxSprite::Create(kFxWindowLayer, style.GetString("effect", ""), task);
    if (task)
        if (TGlobals* globals = TGlobals::GetInstance())
            task->SetClock(globals->GetUITimer().GetClock());
    // Row 2 of the matrix is the translation: a window of 200 by 100 puts the effect at (100, 50).
    m_effect->GetDrawSpec().matrix[2].x = static_cast<float>(GetWidth()) / 2.0f;
    m_effect->GetDrawSpec().matrix[2].y = static_cast<float>(GetHeight()) / 2.0f;
}

void TFxWindow::PostDraw() {
    OC50::TRenderer* renderer = OC50::TRenderer::PeekInstance();
    if (!renderer || !m_effect)
        return;
    // Opens a 2D pass only when none is open and closes only the one it opened, so a caller's pass
    // goes on afterwards. When Begin2d fails, nothing is drawn and no End2d follows.
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    if (renderer->IsIn2d())
        m_effect->Draw(OC50::TDrawSpec(), -1);
    if (entered)
        renderer->End2d();
}

void TFxWindow::OnSetFocus(OC50::TWindow* previous) {
    TWindow::OnSetFocus(previous);
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    if (!manager || !previous || previous == this || previous->GetParentModal() != GetParentModal())
        return;
    // The focus goes back only to a window that could still use it: focusable, enabled, visible
    // and not waiting to be destroyed. Otherwise it stays here.
    const bool takesKeys = (previous->GetFlags() & kFocusable) && previous->IsEnabledAndVisible();
    if (takesKeys && !manager->IsPendingDestruction(previous))
        manager->SetFocus(previous);
}

bool TFxWindow::OnTimer() {
    if (TGlobals* globals = TGlobals::GetInstance())
        globals->UpdateTimers();
    OC50::TWindowManager::InvalidateInstance();
    return true;
}
