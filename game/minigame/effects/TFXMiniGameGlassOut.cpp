/*
 * Slides a filled glass out and ties the payment to the effect's destruction, not to the glass's
 * arrival: the destructor asks the session's effect holder for the piaster.
 */
#include "game/minigame/effects/TFXMiniGameGlassOut.h"

#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameSession.h"

TFXMiniGameGlassOut::TFXMiniGameGlassOut(TDataElement element, int32_t goalType)
    : TFXMiniGameGlassSlide(element, "TFXMiniGameGlassOut"), m_goalType(goalType) {
    MakeGlass(goalType);
    if (GetGlass())
        GetGlass()->SetProgress(1.0f);
}

TFXMiniGameGlassOut::~TFXMiniGameGlassOut() {
    // The session's instance and its effect holder read null while it is deleted.
    TMiniGameSession* session = TMiniGameSession::GetInstance();
    // A slide made without a session has no glass and pays nothing. The glass can still be asked
    // for here, as base class members outlive this body.
    if (TMiniGameEffectHolder* effects = GetGlass() && session ? session->GetEffectHolder() : nullptr)
        effects->AddCollectPiaster();
}
