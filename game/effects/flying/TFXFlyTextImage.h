#pragma once
// An image with a text and a second image on it that sinks and fades as a flying image does,
// on the UI timer. The text and the second image hang under the moving image, so they move and
// fade with it. Without a text style it is done at once (logged).

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "core/sprites/TTextSprite.h"
#include "game/effects/fx/TFXGameEffect.h"
#include "game/effects/fx/fx_utils.h"

#include <memory>

#include "game/core/data/data_element.h"

namespace OC50 {
class TTexture;
}

class TFXFlyTextImage : public TFXGameEffect {
public:
    static constexpr int32_t kSpriteLayer = 4000;

    TFXFlyTextImage(OC50::TVec2 position, std::shared_ptr<OC50::TTexture> texture, TDataElement style,
                    const OC50::TString& text, std::shared_ptr<OC50::TTexture> secondTexture);
    ~TFXFlyTextImage() override;

    void Update() override;

    const OC50::TSpritePtr& GetSprite() const { return m_sprite; }
    const OC50::TSpritePtr& GetSecondSprite() const { return m_second; }
    OC50::TVec2 GetPosition() const { return m_position; }

private:
    OC50::TSpritePtr m_sprite;
    OC50::TTextSpritePtr m_text;
    OC50::TSpritePtr m_second;
    OC50::TVec2 m_position;
    TFxFlyFade m_fade;
};
