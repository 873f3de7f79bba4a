#include "game/core/screens/TScreenWindow.h"

#include "core/windows/TModalWindow.h"

namespace {

constexpr int kScreenTimerRepeating = 1;

} // namespace

void TScreenWindow::Init(OC50::TWindowStyle& style) {
    TWindow::Init(style);
    SetTimer(m_timerPeriodMs, kScreenTimerRepeating);
    if (!m_takesDefaultFocus)
        return;
    if (OC50::TModalWindow* modal = GetParentModal())
        modal->SetDefaultFocus(this);
}
