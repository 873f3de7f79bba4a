#pragma once
// "CreditsWindow": the credits screen: its contents and their movement are its dialog's script's.
// Main thread only.

#include "game/core/TGameWindowType.h"

class TCredits : public TGameWindowType<TCredits> {
public:
    TCredits();
    ~TCredits() override;

    const char* GetClassName() const override;
};
