#pragma once
// The window of the level's result dialog of a level whose goal was reached
// (window type "PanelNormal").

#include "game/screens/TResultPanel.h"

class TPanelNormal : public TResultPanel {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TPanelNormal();
    ~TPanelNormal() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;
};
