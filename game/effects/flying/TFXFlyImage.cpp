/*
 * Moves and fades one sprite, which the constructor puts into the shared sprite holder and the
 * destructor takes out again.
 */
#include "game/effects/flying/TFXFlyImage.h"

#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"

TFXFlyImage::TFXFlyImage(OC50::TVec2 position, std::shared_ptr<OC50::TTexture> texture)
    : m_position(FiniteOr(position, OC50::TVec2())) {
    m_sprite = OC50::TSprite::Create(kSpriteLayer, std::move(texture));
    SetSpritePosition(m_sprite, m_position);
    m_sprite->GetDrawSpec().alpha = 0.0f;
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXFlyImage::~TFXFlyImage() {
    if (TSpriteHolder* holder = TSpriteHolder::PeekInstance())
        holder->RemoveSprite(m_sprite, 0);
}

void TFXFlyImage::SetScale(float scale) { SetSpriteScale(m_sprite, FiniteOr(scale, 1.0f)); }

void TFXFlyImage::Update() {
    const float dt = FxUITime();
    // Less y is higher on screen: at 40 px/s a step of 0.05 s takes off 2.
    m_position.y = FiniteOr(m_position.y - TFxFlyFade::kRiseSpeed * dt, m_position.y);
    // The sprite stays in the holder until the effect is deleted, so it is hidden as soon as the
    // fade ends.
    if (m_fade.Step(dt)) {
        SetDone(true);
        m_sprite->SetVisible(false);
    }
    SetSpritePosition(m_sprite, m_position);
    m_sprite->GetDrawSpec().alpha = m_fade.GetAlpha();
}
