/*
 * Holds one overlay between a screen's drawing and the veil's own. Request stores the sprite and
 * alpha, a second request before the draw replacing the first, and Draw uses them up.
 */
#include "game/core/screens/TScreenFade.h"

#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/windows/TWindowManager.h"

namespace {

TScreenFade* gVeil = nullptr;

} // namespace

TScreenFade::TScreenFade() {
    // Drawn, never a target of input.
    ClearFlags(kEnabled);
    SetSize(1 << 14, 1 << 14);
}

TScreenFade::~TScreenFade() {
    // Only the installed veil clears the pointer; one that was refused or replaced leaves it
    // alone.
    if (gVeil == this)
        gVeil = nullptr;
}

void TScreenFade::Install(OC50::TWindowManager& manager) {
    auto* veil = new TScreenFade();
    if (!manager.AddTopWindow(veil))
        return;
    // Set only once the manager has taken the window, so after a refused first install Request
    // still answers false.
    gVeil = veil;
}

TScreenFade* TScreenFade::Get() { return gVeil; }

bool TScreenFade::Request(const OC50::TSpritePtr& overlay, float alpha) {
    if (!gVeil)
        return false;
    gVeil->m_overlay = overlay;
    gVeil->m_alpha = alpha;
    return true;
}

void TScreenFade::Draw() {
    TWindow::Draw();
    // Taken and cleared before the tests below, so a request that cannot be drawn does not linger
    // into a later frame.
    const OC50::TSpritePtr overlay = std::move(m_overlay);
    const float alpha = m_alpha;
    m_overlay.reset();
    m_alpha = 0.0f;
    OC50::TRenderer* renderer = OC50::TRenderer::PeekInstance();
    if (!overlay || !(alpha > 0.0f) || !renderer)
        return;
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    if (renderer->IsIn2d()) {
        overlay->GetDrawSpec().alpha = alpha;
        overlay->Draw(OC50::TDrawSpec(OC50::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), -1);
    }
    if (entered)
        renderer->End2d();
}
