/*
 * Flies an image with the settings of the "fx_object_throw_away" element and directs its trail's
 * ghosts to the mini-game's hand-over. The flight itself is left to TFXMoveImage.
 */
#include "game/minigame/effects/TFXMiniGameThrowAwayObject.h"

#include "game/effects/flying/TFXHandOver.h"
#include "game/effects/fx/fx_utils.h"

TFXMiniGameThrowAwayObject::TFXMiniGameThrowAwayObject(const OC50::TString& image, OC50::TVec2 start, OC50::TVec2 end,
                                                       float startDelay)
    : TFXMoveImage(FindFxElement(kMiniGameFxParams, "fx_object_throw_away", "TFXMiniGameThrowAwayObject"), image,
                   start, end, startDelay) {}

TFXMiniGameThrowAwayObject::~TFXMiniGameThrowAwayObject() = default;

void TFXMiniGameThrowAwayObject::UpdateTrail(float seconds) { LeaveGhost(seconds, TFXHandOver::GetMiniGame()); }
