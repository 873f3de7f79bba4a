#pragma once
// The window of the level's result dialog of a level played to its expert value with every task done
// (window type "PanelExcellent").

#include "game/screens/TResultPanel.h"

class TPanelExcellent : public TResultPanel {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TPanelExcellent();
    ~TPanelExcellent() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;
};
