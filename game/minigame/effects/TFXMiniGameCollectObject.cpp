/*
 * Flies a fruit image with the settings of "fx_object_collect" and reports the catch from its
 * destructor.
 */
#include "game/minigame/effects/TFXMiniGameCollectObject.h"

#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/fx_utils.h"

TFXMiniGameCollectObject::TFXMiniGameCollectObject(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end,
                                                   float startDelay)
    : TFXMoveImage(FindFxElement(kMiniGameFxParams, "fx_object_collect", "TFXMiniGameCollectObject"), image, start, end,
                   startDelay) {}

TFXMiniGameCollectObject::~TFXMiniGameCollectObject() {
    // A flight deleted before it arrives counts nothing, nor does one deleted while the session is
    // going, which clears the receiver first.
    if (TFXMiniGameReceiver* receiver = HasArrived() ? TFXHandOver::GetMiniGame() : nullptr)
        receiver->OnObjectCollected();
}

void TFXMiniGameCollectObject::UpdateTrail(float seconds) { LeaveGhost(seconds, TFXHandOver::GetMiniGame()); }
