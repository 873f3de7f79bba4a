#pragma once
// A text that fades in, bobs up and down about its base height until it is set done, then
// fades out, on the game timer. Fade times of no length fade at once.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TTextSprite.h"
#include "game/effects/TFXGameEffect.h"

class TiXmlElement;

class TFXPulseText : public TFXGameEffect {
public:
    enum EState : int32_t { kFadeIn = 0, kPulse = 1, kFadeOut = 2 };
    static constexpr int32_t kSpriteLayer = 4000;

    // Pulse speed in radians a second; the height swings by pulse speed x amplitude. Without a
    // text style it is done at once (logged).
    TFXPulseText(OC50::TVec2 position, const TiXmlElement* style, const OC50::TString& text, float pulseSpeed,
                 float amplitude, float fadeInTime, float fadeOutTime);
    ~TFXPulseText() override;

    void Update() override;
    // True starts the fade-out (done at its end); false clears the done flag.
    void SetDone(bool done) override;

    const OC50::TTextSpritePtr& GetSprite() const { return m_sprite; }
    int32_t GetState() const { return m_state; }
    float GetAlpha() const { return m_alpha; }
    float GetPhase() const { return m_phase; }

private:
    OC50::TTextSpritePtr m_sprite;
    float m_baseY;
    float m_phase = 0.0f;
    float m_pulseSpeed;
    float m_amplitude;
    int32_t m_state = kFadeIn;
    float m_timer;
    float m_fadeInTime;
    float m_fadeOutTime;
    float m_alpha = 0.0f;
};
