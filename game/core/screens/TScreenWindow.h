#pragma once
// A window that steps with the game (a screen, the level, the mini-game, a cut scene, a panel, the
// loading screen): from Init on it has a repeating timer, every 16 ms unless the class asks for
// another period, and is its dialog's default focus unless the class leaves that to the dialog.
// Main thread only.
//
// Every name the screen's readers ask of a data file while it lives is recorded; as it goes, what
// the elements they read hold besides (a misspelt attribute or element) is named, once. So no
// screen, present or new, reads its files without the sweep. The level's own files are left to
// the level session, which names them itself.

#include "core/windows/TWindow.h"

#include <memory>

namespace OC50 {
class TDataReading;
} // namespace OC50

class TScreenWindow : public OC50::TWindow {
public:
    static constexpr int kTimerPeriodMs = 16;

    void Init(OC50::TWindowStyle& style) override;
    ~TScreenWindow() override;

protected:
    TScreenWindow();
    TScreenWindow(int timerPeriodMs, bool takesDefaultFocus);

private:
    std::unique_ptr<OC50::TDataReading> m_reading;
    int m_timerPeriodMs = kTimerPeriodMs;
    bool m_takesDefaultFocus = true;
};
