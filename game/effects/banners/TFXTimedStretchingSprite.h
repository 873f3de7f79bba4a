#pragma once
// A picture of a banner that appears at its start scale and grows by its stretch speed (pixels a
// second in x and y) for its stretch time, fading in meanwhile; after its duration it fades out,
// on the UI timer. It is placed so that the point "anchor" pixels from the picture's top left
// corner (at the current scale, mirrored with the picture) lies on "position", in every frame.
// Without a texture it has no size and keeps its start scale.

#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/effects/banners/TFXTimedEffect.h"

class TFXTimedStretchingSprite : public TFXTimedEffect {
public:
    enum EState : int32_t { kStretching = 0, kFadeOut = 1, kWaiting = 2 };

    explicit TFXTimedStretchingSprite(TDataElement element);
    ~TFXTimedStretchingSprite() override;

    void Update() override;

    int32_t GetState() const { return m_state; }
    bool IsFlipHorizontal() const { return m_flipHorizontal; }
    bool IsFlipVertical() const { return m_flipVertical; }
    OC50::TVec2 GetScale() const { return m_scale; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    const OC50::TSpritePtr& GetSprite() const { return m_sprite; }

protected:
    void OnStart() override;
    void OnFinish() override;

private:
    // The scale into the transform's diagonal, the anchor onto the position.
    void Place();

    OC50::TSpritePtr m_sprite;
    bool m_flipHorizontal = false;
    bool m_flipVertical = false;
    int32_t m_state = kWaiting;
    float m_fadeInTime = 0.0f;
    float m_fadeOutTime = 0.0f;
    float m_timer = 0.0f;
    OC50::TVec2 m_stretchSpeed;
    OC50::TVec2 m_startScale;
    OC50::TVec2 m_scale;
    float m_width = 0.0f;
    float m_height = 0.0f;
    OC50::TVec2 m_position;
    OC50::TVec2 m_anchor;
    float m_stretchTime = 0.0f;
};
