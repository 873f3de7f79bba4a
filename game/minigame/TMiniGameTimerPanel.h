#pragma once
// The mini-game HUD's timer panel: the level's timer panel read from
// "config/game_ui/panel_timer_mg.xml", one layer higher, showing the mini-game level's number.
// Main thread only.

#include "game/screens/hud/TTimerPanel.h"

class TMiniGameTimerPanel : public TTimerPanel {
public:
    TMiniGameTimerPanel();
};
