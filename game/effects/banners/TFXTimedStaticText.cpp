/*
 * Shows a banner's label behind the base class's delay and duration, with m_fade supplying the
 * alpha. The base Update calls OnStart, which reveals the sprite, and OnFinish, which begins the
 * fade-out; the effect is done when that fade is over. The sprite may be null, and the timing runs
 * all the same.
 */
#include "game/effects/banners/TFXTimedStaticText.h"

#include "game/core/data/TGameStrings.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TSpriteHolder.h"

using OC50::TString;

TFXTimedStaticText::TFXTimedStaticText(TDataElement element)
    : TFXTimedEffect(element),
      m_fade(FxSeconds(element, "fade_in_delay"), FxSeconds(element, "fade_out_delay")) {
    m_sprite = CreateTextSprite(element, OC50::TTextSprite::kAlignCenter, OC50::TTextSprite::kAlignVCenter);
    // No sprite was made, so nothing goes to the holder; the later methods check for this.
    if (!m_sprite)
        return;
    if (TGameStrings* strings = TGameStrings::GetInstance())
        m_sprite->SetText(strings->GetStringXML(element.KeyText("label"), TString(), TString(), TString(),
                                                TString(), TString()));
    m_sprite->SetLayer(RangedLayer(element, "layer"));
    SetSpritePosition(m_sprite, RangedPlace(element, "position"));
    m_sprite->SetVisible(false);
    TSpriteHolder::Instance()->AddSprite(m_sprite, 0);
}

TFXTimedStaticText::~TFXTimedStaticText() {
    if (TSpriteHolder* holder = m_sprite ? TSpriteHolder::PeekInstance() : nullptr)
        holder->RemoveSprite(m_sprite, 0);
}

void TFXTimedStaticText::OnStart() {
    TFXTimedEffect::OnStart();
    if (!m_sprite)
        return;
    m_sprite->GetDrawSpec().alpha = 0.0f;
    m_sprite->SetVisible(true);
}

void TFXTimedStaticText::OnFinish() { m_fade.StartFadeOut(); }

void TFXTimedStaticText::Update() {
    // With steps of 0.5, a start delay of 1 and a duration of 2, the text starts in the second
    // call and begins its fade-out in the sixth. The fade-in runs within the duration.
    TFXTimedEffect::Update();
    if (!IsStarted())
        return;
    // Stepped even without a sprite, or the effect would never reach SetDone and would hold its
    // banner open.
    const bool over = m_fade.Step(FxUITime());
    if (m_sprite)
        m_sprite->GetDrawSpec().alpha = m_fade.GetAlpha();
    if (!over)
        return;
    if (m_sprite)
        m_sprite->SetVisible(false);
    SetDone(true);
}
