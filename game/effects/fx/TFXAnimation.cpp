/*
 * Puts an animated sprite into the sprite holder and drives its alpha from a TFxShowFade. Update
 * steps the fade by game time; the effect is done when SetDone(true) has started the fade-out and
 * a later step reports its end.
 */
#include "game/effects/fx/TFXAnimation.h"

#include "core/sprites/TAnimatedTexture.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"


TFXAnimation::TFXAnimation(OC50::TVec2 position, const OC50::TString& image, float fadeInTime, float fadeOutTime)
    : m_fade(fadeInTime, fadeOutTime) {
    m_sprite = OC50::TAnimatedSprite::Create(kSpriteLayer);
    if (TResourceManager* resources = TResourceManager::GetInstance())
        m_sprite->SetTexture(resources->GetAnimatedTexture(image));
    SetSpritePosition(m_sprite, FiniteOr(position, OC50::TVec2()));
    m_sprite->GetDrawSpec().alpha = 0.0f;
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXAnimation::~TFXAnimation() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXAnimation::SetDone(bool done) {
    if (done)
        m_fade.StartFadeOut();
    else
        TFXGameEffect::SetDone(false);
}

void TFXAnimation::Update() {
    if (m_fade.Step(FxGameTime())) {
        m_sprite->SetVisible(false);
        // Calls the base version, since this class's own SetDone(true) would just start the
        // fade-out again and not set the flag.
        TFXGameEffect::SetDone(true);
    }
    m_sprite->GetDrawSpec().alpha = m_fade.GetAlpha();
}
