/*
 * Mouse events and drawing meet in two members: a move stores the position and clears the outside
 * flag, a leave sets the flag, and Draw puts the sprite at the stored position. The flag starts
 * set, so nothing is drawn before the first move.
 */
#include "game/core/screens/TCustomCursor.h"

#include "core/render/TDrawSpec.h"
#include "core/render/TRenderer.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"

TCustomCursor::TCustomCursor() = default;

TCustomCursor::~TCustomCursor() = default;

bool TCustomCursor::OnAttached() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    // Without a manager or a root window the size stays as it was, and attaching still succeeds.
    if (OC50::TScreen* root = manager ? manager->GetRootWindow() : nullptr)
        SetSize(root->GetWidth(), root->GetHeight());
    return true;
}

void TCustomCursor::Draw() {
    if (m_outside || !m_sprite)
        return;
    OC50::TRenderer* renderer = OC50::TRenderer::PeekInstance();
    if (!renderer)
        return;
    m_sprite->GetDrawSpec().matrix[2].x = m_position.x;
    m_sprite->GetDrawSpec().matrix[2].y = m_position.y;
    // Remembers whether this call opened the 2D pass, so that End2d below closes only that one and
    // leaves a caller's pass open.
    const bool entered = !renderer->IsIn2d() && renderer->Begin2d();
    if (renderer->IsIn2d())
        m_sprite->Draw(OC50::TDrawSpec(), -1);
    if (entered)
        renderer->End2d();
}

bool TCustomCursor::OnMouseMove(const OC50::TPoint& point) {
    // Tracked, so that the top modal says when the pointer leaves the screen.
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    if (OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr)
        top->AddTracked(this);
    m_position = OC50::TVec2(static_cast<float>(point.x), static_cast<float>(point.y));
    m_outside = false;
    return false;
}

bool TCustomCursor::OnMouseLeave() {
    // Removing it calls this again: the flag is set first, and the second call finds nothing.
    m_outside = true;
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    if (OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr)
        top->RemoveTracked(this);
    OC50::TWindowManager::InvalidateInstance();
    return false;
}

void TCustomCursor::SetImage(OC50::TSpritePtr sprite, const OC50::TVec2& hotSpot) {
    if (sprite) {
        // The hot spot is stored in the sprite's own draw spec. The flags are assigned, not added,
        // so those the sprite had before are dropped.
        sprite->GetDrawSpec().offset = hotSpot;
        sprite->GetDrawSpec().flags = OC50::TDrawSpec::kDrawPivotOffset;
    }
    m_sprite = std::move(sprite);
}
