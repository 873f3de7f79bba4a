#pragma once
// "CreditsWindow": the credits screen: its contents and their movement are its dialog's script's.
// Main thread only.

#include "core/windows/TWindow.h"

class TCredits : public OC50::TWindow {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TCredits();
    ~TCredits() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;
};
