#pragma once
// "CreditsWindow": the credits screen: its contents and their movement are its dialog's script's;
// the window only redraws the screen every 16 ms. Main thread only.

#include "game/core/TGameWindowType.h"

class TCredits : public TGameWindowType<TCredits> {
public:
    TCredits();
    ~TCredits() override;

    const char* GetClassName() const override;
    // A repeating 16 ms timer.
    void Init(OC50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;
};
