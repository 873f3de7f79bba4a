/*
 * Runs the base set-up first, then starts the timer; the default focus is set only when a parent
 * modal exists.
 */
#include "game/core/TScreenWindow.h"

#include "core/windows/TModalWindow.h"

namespace {

constexpr int kScreenTimerPeriodMs = 16;
constexpr int kScreenTimerRepeating = 1;

} // namespace

void TScreenWindow::Init(OC50::TWindowStyle& style) {
    TWindow::Init(style);
    SetTimer(kScreenTimerPeriodMs, kScreenTimerRepeating);
    if (OC50::TModalWindow* modal = GetParentModal())
        modal->SetDefaultFocus(this);
}
