#pragma once
// A text that fades in, bobs up and down about its base height until it is set done, then
// fades out, on the game timer. Fade times of no length fade at once.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TTextSprite.h"
#include "game/effects/fx/TFXGameEffect.h"
#include "game/effects/fx/fx_utils.h"

#include "game/core/data/data_element.h"

class TFXPulseText : public TFXGameEffect {
public:
    // The states of its fade: fading in, pulsing, fading out.
    enum EState : int32_t {
        kFadeIn = TFxShowFade::kFadeIn,
        kPulse = TFxShowFade::kShown,
        kFadeOut = TFxShowFade::kFadeOut,
    };
    static constexpr int32_t kSpriteLayer = 4000;

    // Pulse speed in radians a second; the height swings by pulse speed x amplitude. Without a
    // text style it is done at once (logged).
    TFXPulseText(OC50::TVec2 position, TDataElement style, const OC50::TString& text, float pulseSpeed,
                 float amplitude, float fadeInTime, float fadeOutTime);
    ~TFXPulseText() override;

    void Update() override;
    // True starts the fade-out (done at its end); false clears the done flag.
    void SetDone(bool done) override;

    const OC50::TTextSpritePtr& GetSprite() const { return m_sprite; }
    int32_t GetState() const { return m_fade.GetState(); }
    float GetAlpha() const { return m_fade.GetAlpha(); }
    float GetPhase() const { return m_phase; }

private:
    OC50::TTextSpritePtr m_sprite;
    float m_baseY;
    float m_phase = 0.0f;
    float m_pulseSpeed;
    float m_amplitude;
    TFxShowFade m_fade;
};
