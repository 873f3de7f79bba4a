#pragma once
// A piaster earned in the mini-game, flying to its counter with no start delay; on arrival the mini-game's
// score grows by 1. Its ghosts go to the mini-game's owner of effects.

#include "game/effects/flying/TFXMoveImage.h"

class TFXMiniGameCollectPiaster : public TFXMoveImage {
public:
    TFXMiniGameCollectPiaster(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end);
    ~TFXMiniGameCollectPiaster() override;

    void UpdateTrail(float seconds) override;
};
