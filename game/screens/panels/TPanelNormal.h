#pragma once
// The window of the level's result dialog of a level whose goal was reached
// (window type "PanelNormal").

#include "game/core/screens/TGameWindowType.h"
#include "game/screens/panels/TResultPanel.h"

class TPanelNormal : public TGameWindowType<TPanelNormal, TResultPanel> {
public:
    TPanelNormal();
    ~TPanelNormal() override;

    const char* GetClassName() const override;
};
