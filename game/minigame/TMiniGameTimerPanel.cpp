/*
 * Hands TTimerPanel the mini-game's layout file, its layers and the level number, read once at
 * construction.
 */
#include "game/minigame/TMiniGameTimerPanel.h"

#include "game/core/player/player_progress.h"

namespace {

constexpr int32_t kMgTimerPanelLayer = 5011;
constexpr int32_t kMgClockLayer = 5012;

} // namespace

TMiniGameTimerPanel::TMiniGameTimerPanel()
    : TTimerPanel(TLayout{"config/game_ui/panel_timer_mg.xml", kMgTimerPanelLayer, kMgClockLayer, GetMgLevelNumber()}) {}
