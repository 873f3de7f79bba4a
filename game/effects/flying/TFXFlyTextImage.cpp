/*
 * Builds a small sprite tree, an image carrying a second image and a text, then sinks and fades it
 * through its root. Update writes the place and alpha to the root alone. The root is also the one
 * sprite given to the sprite holder, so it is the one the destructor removes.
 */
#include "game/effects/flying/TFXFlyTextImage.h"

#include "core/foundation/log.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"

TFXFlyTextImage::TFXFlyTextImage(OC50::TVec2 position, std::shared_ptr<OC50::TTexture> texture,
                                 TDataElement style, const OC50::TString& text,
                                 std::shared_ptr<OC50::TTexture> secondTexture)
    : m_position(FiniteOr(position, OC50::TVec2())) {
    if (!style) {
        OC50::WriteLog(OC50::TString::Format("Warning: TFXFlyTextImage: no text style for \"%s\"; not shown", text));
        // All three sprites are still null at this point, and the test of m_sprite in Update and
        // the destructor covers them.
        SetDone(true);
        return;
    }
    m_sprite = OC50::TSprite::Create(kSpriteLayer, std::move(texture));
    m_text = CreateTextSprite(style, OC50::TTextSprite::kAlignCenter, OC50::TTextSprite::kAlignVCenter);
    m_text->SetText(text);
    m_text->SetLayer(kSpriteLayer);
    // Under the moving image, at its place.
    SetSpritePosition(m_text, OC50::TVec2());
    m_second = OC50::TSprite::Create(kSpriteLayer, std::move(secondTexture));
    m_sprite->AddChild(m_second);
    m_sprite->AddChild(m_text);
    SetSpritePosition(m_sprite, m_position);
    m_sprite->GetDrawSpec().alpha = 0.0f;
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXFlyTextImage::~TFXFlyTextImage() {
    if (TSpriteHolder* holder = m_sprite ? TSpriteHolder::PeekInstance() : nullptr)
        holder->RemoveSprite(m_sprite, 0);
}

void TFXFlyTextImage::Update() {
    if (!m_sprite)
        return;
    const float dt = FxUITime();
    // The rise speed is added here, so y grows and the image goes down: 2 px for 0.05 s at 40
    // px/s.
    m_position.y = FiniteOr(m_position.y + TFxFlyFade::kRiseSpeed * dt, m_position.y);
    if (m_fade.Step(dt)) {
        SetDone(true);
        m_sprite->SetVisible(false);
    }
    SetSpritePosition(m_sprite, m_position);
    m_sprite->GetDrawSpec().alpha = m_fade.GetAlpha();
}
