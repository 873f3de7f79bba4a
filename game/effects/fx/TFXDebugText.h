#pragma once
// A developer's line of text at its style's place, shown for some seconds of the UI timer.
// Without a text style it is done at once (logged).

#include "core/foundation/TString.h"
#include "core/sprites/TTextSprite.h"
#include "game/effects/fx/TFXGameEffect.h"

#include "game/core/data/data_element.h"

class TFXDebugText : public TFXGameEffect {
public:
    static constexpr int32_t kSpriteLayer = 6000;

    TFXDebugText(TDataElement style, const OC50::TString& text, float seconds);
    ~TFXDebugText() override;

    // Done in the first frame that takes the seconds below 0.
    void Update() override;

    const OC50::TTextSpritePtr& GetSprite() const { return m_sprite; }

private:
    OC50::TTextSpritePtr m_sprite;
    float m_seconds;
};
