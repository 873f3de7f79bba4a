#pragma once
// An animated image that fades in, stays until it is set done, then fades out, on the game
// timer. Fade times of no length fade at once.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/effects/fx/TFXGameEffect.h"
#include "game/effects/fx/fx_utils.h"

class TFXAnimation : public TFXGameEffect {
public:
    enum EState : int32_t {
        kFadeIn = TFxShowFade::kFadeIn,
        kShown = TFxShowFade::kShown,
        kFadeOut = TFxShowFade::kFadeOut,
    };
    static constexpr int32_t kSpriteLayer = 4000;

    // The animated texture of the image name.
    TFXAnimation(OC50::TVec2 position, const OC50::TString& image, float fadeInTime, float fadeOutTime);
    ~TFXAnimation() override;

    void Update() override;
    // True starts the fade-out (done at its end); false clears the done flag.
    void SetDone(bool done) override;

    const std::shared_ptr<OC50::TAnimatedSprite>& GetSprite() const { return m_sprite; }
    int32_t GetState() const { return m_fade.GetState(); }
    float GetAlpha() const { return m_fade.GetAlpha(); }

private:
    std::shared_ptr<OC50::TAnimatedSprite> m_sprite;
    TFxShowFade m_fade;
};
