/*
 * Flies a piaster image, without a start delay, and pays it into the session's score from its
 * destructor.
 */
#include "game/minigame/effects/TFXMiniGameCollectPiaster.h"

#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/fx_utils.h"

TFXMiniGameCollectPiaster::TFXMiniGameCollectPiaster(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end)
    : TFXMoveImage(FindFxElement(kMiniGameFxParams, "fx_piaster_collect", "TFXMiniGameCollectPiaster"),
                   image, start, end, 0.0f) {}

TFXMiniGameCollectPiaster::~TFXMiniGameCollectPiaster() {
    // Each image that arrives adds 1, so three arrivals add 3; a flight cut short adds nothing.
    if (TFXMiniGameReceiver* receiver = HasArrived() ? TFXHandOver::GetMiniGame() : nullptr)
        receiver->AddScore(1);
}

void TFXMiniGameCollectPiaster::UpdateTrail(float seconds) { LeaveGhost(seconds, TFXHandOver::GetMiniGame()); }
