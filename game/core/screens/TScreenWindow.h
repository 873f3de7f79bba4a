#pragma once
// A window that steps with the game (a screen, the level, the mini-game, a cut scene, a panel, the
// loading screen): from Init on it has a repeating timer, every 16 ms unless the class asks for
// another period, and is its dialog's default focus unless the class leaves that to the dialog.
// Main thread only.

#include "core/windows/TWindow.h"

class TScreenWindow : public OC50::TWindow {
public:
    static constexpr int kTimerPeriodMs = 16;

    void Init(OC50::TWindowStyle& style) override;

protected:
    TScreenWindow() = default;
    TScreenWindow(int timerPeriodMs, bool takesDefaultFocus)
        : m_timerPeriodMs(timerPeriodMs), m_takesDefaultFocus(takesDefaultFocus) {}

private:
    int m_timerPeriodMs = kTimerPeriodMs;
    bool m_takesDefaultFocus = true;
};
