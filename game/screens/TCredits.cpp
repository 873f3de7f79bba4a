/*
 * Keeps the screen redrawing by invalidating the window manager on each timer tick, while the
 * window itself draws nothing.
 */
#include "game/screens/TCredits.h"

#include "core/windows/TWindowManager.h"

TCredits::TCredits() : TGameWindowType(kTimerPeriodMs, false) {}

TCredits::~TCredits() = default;

const char* TCredits::GetClassName() const { return "TCredits"; }

void TCredits::Draw() {}

bool TCredits::OnTimer() {
    OC50::TWindowManager::InvalidateInstance();
    return true;
}
