/*
 * Shows a text sprite whose alpha comes from a TFxShowFade and whose height follows a cosine while
 * that fade is in its shown state. The constructor adds the sprite to the holder at alpha 0; each
 * Update moves either the bob or the fade, then copies the alpha to the sprite. SetDone(true) only
 * starts the fade-out, and the base done flag follows when that has run out.
 */
#include "game/effects/fx/TFXPulseText.h"

#include "core/foundation/log.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/fx/fx_utils.h"

#include <cmath>

namespace {

constexpr float kPulseTwoPi = 6.2831854820251465f;

} // namespace

TFXPulseText::TFXPulseText(OC50::TVec2 position, TDataElement style, const OC50::TString& text,
                           float pulseSpeed, float amplitude, float fadeInTime, float fadeOutTime)
    : m_baseY(FiniteOr(position.y, 0.0f)), m_pulseSpeed(FiniteOr(pulseSpeed, 0.0f)),
      m_amplitude(FiniteOr(amplitude, 0.0f)), m_fade(fadeInTime, fadeOutTime) {
    if (!style) {
        OC50::WriteLog(OC50::TString::Format("Warning: TFXPulseText: no text style for \"%s\"; not shown", text));
        // The base setter is needed: the override would only start a fade-out, which Update never
        // steps without a sprite, so the effect would never be done.
        TFXGameEffect::SetDone(true);
        return;
    }
    m_sprite = CreateTextSprite(style, OC50::TTextSprite::kAlignCenter, OC50::TTextSprite::kAlignVCenter);
    m_sprite->SetText(text);
    m_sprite->SetLayer(kSpriteLayer);
    SetSpritePosition(m_sprite, OC50::TVec2(FiniteOr(position.x, 0.0f), m_baseY));
    m_sprite->GetDrawSpec().alpha = 0.0f;
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXPulseText::~TFXPulseText() {
    if (TSpriteHolder* holder = m_sprite ? TSpriteHolder::PeekInstance() : nullptr)
        holder->RemoveSprite(m_sprite, 0);
}

void TFXPulseText::SetDone(bool done) {
    if (done)
        m_fade.StartFadeOut();
    else
        TFXGameEffect::SetDone(false);
}

void TFXPulseText::Update() {
    if (!m_sprite)
        return;
    const float dt = FxGameTime();
    if (m_fade.GetState() == kPulse) {
        m_phase = FiniteOr(m_phase + m_pulseSpeed * dt, 0.0f);
        // The phase restarts at 0 and drops the rest: 6.2 plus a step of 0.2 is past 6.2832 and
        // becomes 0, not 0.1168.
        if (m_phase >= kPulseTwoPi)
            m_phase = 0.0f;
        // Speed scales the height as well as the rate: speed 4 and amplitude 3 swing the text 12
        // to either side of m_baseY.
        const float y = m_baseY + m_pulseSpeed * m_amplitude * std::cos(m_phase);
        m_sprite->GetDrawSpec().matrix[2].y = FiniteOr(y, m_baseY);
    } else if (m_fade.Step(dt)) {
        m_sprite->SetVisible(false);
        TFXGameEffect::SetDone(true);
    }
    m_sprite->GetDrawSpec().alpha = m_fade.GetAlpha();
}
