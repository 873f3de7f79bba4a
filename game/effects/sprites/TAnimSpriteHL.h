#pragma once
// An animated sprite the player can point at: as TSpriteHL, with an animated overlay that always
// shows the sprite's own frame, so the highlight follows the animation. Main thread only.

#include "core/foundation/TColor.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/effects/sprites/THighlightOverlay.h"

#include <cstdint>
#include <memory>

class TAnimSpriteHL : public OC50::TAnimatedSprite {
public:
    static std::shared_ptr<TAnimSpriteHL> Create(int32_t layer);
    static OC50::TClassId ClassId();

    explicit TAnimSpriteHL(int32_t layer);
    ~TAnimSpriteHL() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override { return IsKindOf(id); }
    // The sprite's and the overlay's.
    void SetTexture(std::shared_ptr<OC50::TTexture> texture) override;
    // The sprite's frame, then the overlay to whatever frame the sprite kept. The playing
    // animation sets the frame through here on every draw.
    void SetFrame(int32_t frame) override;

    void SetAlpha(float alpha);
    void SetHighlight(bool on, float factor, const OC50::TColor& color);

    float GetHighlightAlpha() const { return m_overlay.GetAlpha(); }

private:
    THighlightOverlay<OC50::TAnimatedSprite> m_overlay{*this};
};
