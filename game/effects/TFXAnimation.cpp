/*
 * Takes an animated image through a fade-in, a time at full alpha and a fade-out, counted by the
 * game's time step. The constructor hands the sprite to the shared holder, fully transparent, and
 * the destructor takes it out again. Update moves the state along and writes the alpha, but it
 * leaves the shown state only after SetDone(true).
 */
#include "game/effects/TFXAnimation.h"

#include "core/sprites/TAnimatedTexture.h"
#include "game/core/TResourceManager.h"
#include "game/core/game_utils.h"
#include "game/effects/TSpriteHolder.h"
#include "game/effects/fx_utils.h"

#include <algorithm>

TFXAnimation::TFXAnimation(OC50::TVec2 position, const OC50::TString& image, float fadeInTime, float fadeOutTime)
    : m_fadeInTime(FiniteOr(fadeInTime, 0.0f)), m_fadeOutTime(FiniteOr(fadeOutTime, 0.0f)) {
    m_timer = m_fadeInTime;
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

// True only begins the fade-out; Update sets the base flag once the fade has run, so the effect
// must go on being updated.
void TFXAnimation::SetDone(bool done) {
    if (!done) {
        TFXGameEffect::SetDone(false);
        return;
    }
    m_state = kFadeOut;
    m_timer = m_fadeOutTime;
}

void TFXAnimation::Update() {
    const float dt = FxGameTime();
    if (m_state == kFadeIn) {
        m_timer -= dt;
        // With a fade time of 2 and 0.5 left this gives 1 - 0.5 / 2 = 0.75; a fade time of 0 skips
        // the division.
        m_alpha = m_fadeInTime > 0.0f ? 1.0f - m_timer / m_fadeInTime : 1.0f;
        if (m_timer <= 0.0f) {
            m_alpha = 1.0f;
            m_state = kShown;
        }
    } else if (m_state == kFadeOut) {
        m_timer -= dt;
        m_alpha = m_fadeOutTime > 0.0f ? m_timer / m_fadeOutTime : 0.0f;
        if (m_timer <= 0.0f) {
            m_sprite->SetVisible(false);
            TFXGameEffect::SetDone(true);
        }
    }
    m_sprite->GetDrawSpec().alpha = std::clamp(m_alpha, 0.0f, 1.0f);
}
