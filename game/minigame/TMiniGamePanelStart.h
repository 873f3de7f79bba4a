#pragma once
// "MiniGameStart": the window of the mini-game level's start panel, which shows the level's
// title, the goal fruit and its juice, the goal fruits a glass takes and what a glass pays.
// Main thread only.

#include "game/core/screens/TGameWindowType.h"
#include "game/minigame/TMiniGamePanel.h"

class TMiniGamePanelStart : public TGameWindowType<TMiniGamePanelStart, TMiniGamePanel> {
public:
    const char* GetClassName() const override;
    void PostChildrenInit(OC50::TWindowStyle& style) override;
};
