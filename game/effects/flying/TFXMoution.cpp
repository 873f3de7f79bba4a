/*
 * Draws one fading copy of an image at a fixed place and angle. The constructor and each Update
 * both end in Place, which writes the current alpha and scale to the sprite.
 */
#include "game/effects/flying/TFXMoution.h"

#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

TFXMoution::TFXMoution(const OC50::TString& image, OC50::TVec2 position, float angle, float fadeSpeed,
                       float shrinkSpeed, float scale)
    : m_position(FiniteOr(position, OC50::TVec2())), m_angle(FiniteOr(angle, 0.0f)), m_scale(FiniteOr(scale, 0.0f)),
      m_fadeSpeed(FiniteOr(fadeSpeed, 0.0f)), m_shrinkSpeed(FiniteOr(shrinkSpeed, 0.0f)) {
    TResourceManager* resources = TResourceManager::GetInstance();
    // Without a resource manager the sprite is made with a null texture.
    m_sprite = OC50::TSprite::Create(kSpriteLayer, resources ? resources->GetTexture(image) : nullptr);
    m_sprite->GetDrawSpec().blendMode = kAdditiveBlend;
    Place();
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXMoution::~TFXMoution() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXMoution::Update() {
    const float dt = FxGameTime();
    // At a fade speed of 12 the alpha falls from 1 to 0 in about 0.083 s.
    m_alpha -= m_fadeSpeed * dt;
    m_scale = FiniteOr(m_scale - m_shrinkSpeed * dt, 0.0f);
    // Written as a negation so that an alpha that is not a number also ends the ghost.
    if (!(m_alpha > 0.0f)) {
        m_alpha = 0.0f;
        SetDone(true);
    }
    Place();
}

void TFXMoution::Place() {
    m_sprite->GetDrawSpec().alpha = m_alpha;
    SetFxTransform(m_sprite, m_scale, m_angle, m_position);
}
