#pragma once
// One ghost of a moving image's trail: the image as it was, drawn additively, fading and
// shrinking on the game timer until it is gone.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/effects/fx/TFXGameEffect.h"

class TFXMoution : public TFXGameEffect {
public:
    static constexpr int32_t kSpriteLayer = 4001;
    // The draw state's blend mode that adds the ghost to what lies below.
    static constexpr int kAdditiveBlend = 2;

    TFXMoution(const OC50::TString& image, OC50::TVec2 position, float angle, float fadeSpeed, float shrinkSpeed,
               float scale);
    ~TFXMoution() override;

    void Update() override;

    const OC50::TSpritePtr& GetSprite() const { return m_sprite; }
    float GetAlpha() const { return m_alpha; }
    float GetScale() const { return m_scale; }
    OC50::TVec2 GetPosition() const { return m_position; }

private:
    void Place();

    OC50::TSpritePtr m_sprite;
    OC50::TVec2 m_position;
    float m_angle;
    float m_scale;
    float m_alpha = 1.0f;
    float m_fadeSpeed;
    float m_shrinkSpeed;
};
