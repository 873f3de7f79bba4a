#pragma once
// The window of the level's result dialog of a level played to its expert value with every task done
// (window type "PanelExcellent").

#include "game/core/screens/TGameWindowType.h"
#include "game/screens/panels/TResultPanel.h"

class TPanelExcellent : public TGameWindowType<TPanelExcellent, TResultPanel> {
public:
    TPanelExcellent();
    ~TPanelExcellent() override;

    const char* GetClassName() const override;
};
