#pragma once
// The window of the level's result dialog of a level played to its expert value with every task done
// (window type "PanelExcellent").

#include "game/core/TGameWindowType.h"
#include "game/screens/TResultPanel.h"

class TPanelExcellent : public TGameWindowType<TPanelExcellent, TResultPanel> {
public:
    TPanelExcellent();
    ~TPanelExcellent() override;

    const char* GetClassName() const override;
};
