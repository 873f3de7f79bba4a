#pragma once
// A fruit thrown away in the mini-game; it hands nothing over. Its ghosts go to the mini-game's
// owner of effects.

#include "game/effects/flying/TFXMoveImage.h"

class TFXMiniGameThrowAwayObject : public TFXMoveImage {
public:
    TFXMiniGameThrowAwayObject(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, float startDelay);
    ~TFXMiniGameThrowAwayObject() override;

    void UpdateTrail(float seconds) override;
};
