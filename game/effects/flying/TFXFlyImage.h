#pragma once
// An image that rises over where something happened (the money over a table) and fades, on the
// UI timer: about 3.1 s at 40 px/s.

#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/effects/fx/TFXGameEffect.h"
#include "game/effects/fx/fx_utils.h"

#include <memory>

namespace OC50 {
class TTexture;
}

class TFXFlyImage : public TFXGameEffect {
public:
    static constexpr int32_t kSpriteLayer = 4000;

    TFXFlyImage(OC50::TVec2 position, std::shared_ptr<OC50::TTexture> texture);
    ~TFXFlyImage() override;

    void Update() override;
    // A uniform scale in the transform's diagonal.
    void SetScale(float scale);

    const OC50::TSpritePtr& GetSprite() const { return m_sprite; }
    OC50::TVec2 GetPosition() const { return m_position; }
    const TFxFlyFade& GetFade() const { return m_fade; }

private:
    OC50::TSpritePtr m_sprite;
    OC50::TVec2 m_position;
    TFxFlyFade m_fade;
};
