#pragma once
// The window of the level's result dialog of a level whose goal was missed (window type "PanelFail").

#include "game/core/screens/TGameWindowType.h"
#include "game/screens/panels/TResultPanel.h"

class TPanelFail : public TGameWindowType<TPanelFail, TResultPanel> {
public:
    TPanelFail();
    ~TPanelFail() override;

    const char* GetClassName() const override;
};
