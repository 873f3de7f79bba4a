#pragma once
// A caught fruit flying into the glass; on arrival the mini-game's object holder counts it. Its
// ghosts go to the mini-game's owner of effects.

#include "game/effects/flying/TFXMoveImage.h"

class TFXMiniGameCollectObject : public TFXMoveImage {
public:
    TFXMiniGameCollectObject(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end, float startDelay);
    ~TFXMiniGameCollectObject() override;

    void UpdateTrail(float seconds) override;
};
