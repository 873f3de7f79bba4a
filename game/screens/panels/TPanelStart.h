#pragma once
// The window of the level's start dialog (window type "PanelStart"): the level's title, goal
// and expert values and its tasks, with a piaster beside each open task and a check beside each
// done one. The dialog script owns the buttons; the panel only fills the dialog in, once.

#include "game/core/screens/TGameWindowType.h"
#include "game/screens/panels/TLevelPanel.h"

class TPanelStart : public TGameWindowType<TPanelStart, TLevelPanel> {
public:
    TPanelStart();
    ~TPanelStart() override;

    const char* GetClassName() const override;
    void PostChildrenInit(OC50::TWindowStyle& style) override;
};
