#include "game/screens/TCredits.h"

#include "core/windows/TWindowManager.h"

namespace {

constexpr int kCreditsTimerPeriodMs = 16;
constexpr int kCreditsTimerRepeating = 1;

} // namespace

TCredits::TCredits() = default;

TCredits::~TCredits() = default;

const char* TCredits::GetClassName() const { return "TCredits"; }

void TCredits::Init(OC50::TWindowStyle& style) {
    TWindow::Init(style);
    SetTimer(kCreditsTimerPeriodMs, kCreditsTimerRepeating);
}

void TCredits::Draw() {}

bool TCredits::OnTimer() {
    OC50::TWindowManager::InvalidateInstance();
    return true;
}
