/*
 * Turns pointer moves over this window into showing and hiding a target window found by name in
 * the same dialog. The first OnMouseMove starts the hover and the tracking; a later move outside
 * the client rectangle, OnMouseLeave or the destructor ends it through EndHover. Both directions
 * go through Show, which looks the target up afresh each time and so keeps no pointer to it.
 */
#include "game/effects/windows/TRolloverWindow.h"

#include "core/windows/TModalWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"

TRolloverWindow::TRolloverWindow() = default;

TRolloverWindow::~TRolloverWindow() {
    // A window destroyed in mid-hover still gives up the tracking and hides its target.
    if (m_hovering)
        EndHover();
}

const char* TRolloverWindow::GetClassName() const { return "TRolloverWindow"; }

void TRolloverWindow::PostChildrenInit(OC50::TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    m_target = style.GetString("activate", "");
    m_text = style.GetString("text", "");
}

bool TRolloverWindow::OnMouseMove(const OC50::TPoint& point) {
    if (!m_hovering) {
        m_hovering = true;
        TrackMouse(true);
        Show(true);
    } else if (!GetClientRect().Contains(point)) {
        EndHover();
    }
    return false;
}

bool TRolloverWindow::OnMouseLeave() {
    // EndHover has already cleared the flag when its untracking leads back here, so the hover is
    // ended once and not recursively.
    if (m_hovering)
        EndHover();
    return false;
}

void TRolloverWindow::EndHover() {
    m_hovering = false;
    TrackMouse(false);
    Show(false);
}

void TRolloverWindow::Show(bool on) {
    OC50::TModalWindow* modal = m_target.IsEmpty() ? nullptr : GetParentModal();
    OC50::TWindow* target = modal ? modal->FindChild(m_target, -1) : nullptr;
    // Itself, its dialog or a window holding it as the target would hide the hot area that has
    // to bring it back.
    for (const OC50::TWindow* w = this; w && target; w = w->GetParent())
        if (w == target)
            target = nullptr;
    if (target) {
        target->SetVisible(on);
        // The text is set only when showing, and only on a target whose class check makes the cast
        // valid; hiding leaves the text as it is.
        if (on && m_text.IsNotEmpty() && target->IsKindOf(OC50::TText::ClassId()))
            static_cast<OC50::TText*>(target)->SetText(m_text);
    }
    OC50::TWindowManager::InvalidateInstance();
}
