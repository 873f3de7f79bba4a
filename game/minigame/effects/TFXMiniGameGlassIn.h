#pragma once
// The empty glass of the level's goal kind sliding in when a mini-game level is shown
// ("fx_glass_in"). Main thread only.

#include "game/minigame/effects/TFXMiniGameGlassSlide.h"

class TFXMiniGameGlassIn : public TFXMiniGameGlassSlide {
public:
    // The goal kind is the running session's.
    explicit TFXMiniGameGlassIn(TDataElement element);
};
