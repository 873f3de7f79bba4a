/*
 * Shows a text that drifts and fades, built from a style element and held in the shared sprite
 * holder until the effect is deleted.
 */
#include "game/effects/flying/TFXFlyText.h"

#include "core/foundation/log.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"

TFXFlyText::TFXFlyText(OC50::TVec2 position, TDataElement style, const OC50::TString& text, int32_t direction)
    : m_position(FiniteOr(position, OC50::TVec2())), m_direction(static_cast<float>(direction)) {
    if (!style) {
        OC50::WriteLog(OC50::TString::Format("Warning: TFXFlyText: no text style for \"%s\"; not shown", text));
        // Without a style m_sprite stays null, so both Update and the destructor test it first.
        SetDone(true);
        return;
    }
    m_sprite = CreateTextSprite(style, OC50::TTextSprite::kAlignCenter, OC50::TTextSprite::kAlignVCenter);
    m_sprite->SetText(text);
    m_sprite->SetLayer(kSpriteLayer);
    // The style's own place gives way to the effect's.
    SetSpritePosition(m_sprite, m_position);
    // Starts clear; the alpha comes from m_fade from the first Update on.
    m_sprite->GetDrawSpec().alpha = 0.0f;
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXFlyText::~TFXFlyText() {
    if (TSpriteHolder* holder = m_sprite ? TSpriteHolder::PeekInstance() : nullptr)
        holder->RemoveSprite(m_sprite, 0);
}

void TFXFlyText::Update() {
    if (!m_sprite)
        return;
    const float dt = FxUITime();
    // The direction is a factor: at 40 px/s and 0.05 s, -1 takes 2 from y and 1 adds 2, while 0
    // would leave the text in place.
    m_position.y = FiniteOr(m_position.y + m_direction * TFxFlyFade::kRiseSpeed * dt, m_position.y);
    if (m_fade.Step(dt)) {
        SetDone(true);
        m_sprite->SetVisible(false);
    }
    SetSpritePosition(m_sprite, m_position);
    m_sprite->GetDrawSpec().alpha = m_fade.GetAlpha();
}
