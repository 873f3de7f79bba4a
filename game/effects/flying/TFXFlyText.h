#pragma once
// A text that rises (direction -1) or sinks (+1) over where something happened and fades, on the
// UI timer, as a flying image does. Without a text style it is done at once (logged).

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TTextSprite.h"
#include "game/effects/fx/TFXGameEffect.h"
#include "game/effects/fx/fx_utils.h"

#include "game/core/data/data_element.h"

class TFXFlyText : public TFXGameEffect {
public:
    static constexpr int32_t kSpriteLayer = 4000;

    TFXFlyText(OC50::TVec2 position, TDataElement style, const OC50::TString& text, int32_t direction);
    ~TFXFlyText() override;

    void Update() override;

    // Null without a text style.
    const OC50::TTextSpritePtr& GetSprite() const { return m_sprite; }
    OC50::TVec2 GetPosition() const { return m_position; }
    float GetDirection() const { return m_direction; }

private:
    OC50::TTextSpritePtr m_sprite;
    OC50::TVec2 m_position;
    float m_direction;
    TFxFlyFade m_fade;
};
