#pragma once
// "Trophies": the trophy room. Main thread only.

#include "core/windows/TWindow.h"

class TTrophies : public OC50::TWindow {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TTrophies();
    ~TTrophies() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;
};
