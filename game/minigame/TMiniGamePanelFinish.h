#pragma once
// "MiniGameFinish": the window of the mini-game level's finish panel, which shows the score and
// the level's best score. A score above the best is stored as the new best, and the player is
// paid the difference in piasters, once, while the panel is built. Main thread only.

#include "game/core/screens/TGameWindowType.h"
#include "game/minigame/TMiniGamePanel.h"

class TMiniGamePanelFinish : public TGameWindowType<TMiniGamePanelFinish, TMiniGamePanel> {
public:
    const char* GetClassName() const override;
    void PostChildrenInit(OC50::TWindowStyle& style) override;
};
