#pragma once
// "CreditsWindow": the credits screen: its contents and their movement are its dialog's script's;
// the window only redraws the screen every 16 ms and leaves the focus to the dialog's button.
// Main thread only.

#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"

class TCredits : public TGameWindowType<TCredits, TScreenWindow> {
public:
    TCredits();
    ~TCredits() override;

    const char* GetClassName() const override;
    void Draw() override;
    bool OnTimer() override;
};
