/*
 * Builds the arriving glass from the running session's goal kind. Without a session or object
 * holder the kind falls back to 0, and MakeGlass ends the slide.
 */
#include "game/minigame/effects/TFXMiniGameGlassIn.h"

#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameSession.h"

TFXMiniGameGlassIn::TFXMiniGameGlassIn(TDataElement element)
    : TFXMiniGameGlassSlide(element, "TFXMiniGameGlassIn") {
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    TMiniGameObjectHolder* objects = session ? session->GetObjectHolder() : nullptr;
    MakeGlass(objects ? objects->GetGoalType() : 0);
}
