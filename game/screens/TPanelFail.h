#pragma once
// The window of the level's result dialog of a level whose goal was missed (window type "PanelFail").

#include "game/screens/TResultPanel.h"

class TPanelFail : public TResultPanel {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TPanelFail();
    ~TPanelFail() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;
};
