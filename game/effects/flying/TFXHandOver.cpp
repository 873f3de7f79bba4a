/*
 * Holds the global slots through which effects reach their receivers, and passes on effects whose
 * owner may be gone.
 */
#include "game/effects/flying/TFXHandOver.h"

#include "game/effects/fx/TFXGameEffect.h"

// The slots start empty and own nothing; whoever sets one must clear it before going.
TFXEffectReceiver* TFXHandOver::sLevelEffects = nullptr;
TFXItemReceiver* TFXHandOver::sLevelItems = nullptr;
TFXMiniGameReceiver* TFXHandOver::sMiniGame = nullptr;
TFXGuestCheer* TFXHandOver::sLevelGuests = nullptr;

void TFXHandOver::ClearLevelEffects(const TFXEffectReceiver* receiver) {
    if (sLevelEffects == receiver)
        sLevelEffects = nullptr;
}

void TFXHandOver::ClearLevelItems(const TFXItemReceiver* receiver) {
    if (sLevelItems == receiver)
        sLevelItems = nullptr;
}

void TFXHandOver::ClearMiniGame(const TFXMiniGameReceiver* receiver) {
    if (sMiniGame == receiver)
        sMiniGame = nullptr;
}

void TFXHandOver::ClearLevelGuests(const TFXGuestCheer* guests) {
    if (sLevelGuests == guests)
        sLevelGuests = nullptr;
}

// Takes over the effect in either case, so the caller must not use the pointer afterwards: without
// a receiver it is already deleted.
void TFXHandOver::HandEffect(TFXEffectReceiver* receiver, TFXGameEffect* effect) {
    if (receiver)
        receiver->AddEffect(effect);
    else
        delete effect;
}
