#pragma once
// The window of the level's start dialog (window type "PanelStart"): the level's title, goal
// and expert values and its tasks, with a piaster beside each open task and a check beside each
// done one. The dialog script owns the buttons; the panel only fills the dialog in, once.

#include "game/screens/TLevelPanel.h"

class TPanelStart : public TLevelPanel {
public:
    static OC50::TWindow* Create();
    static OC50::TClassId ClassId();

    TPanelStart();
    ~TPanelStart() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override;
    void PostChildrenInit(OC50::TWindowStyle& style) override;
};
