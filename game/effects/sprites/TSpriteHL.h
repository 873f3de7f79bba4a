#pragma once
// A sprite the player can point at: its overlay, a second sprite with the same texture, is added
// over its image in the highlight colour while its owner switches the highlight on (the pointer
// is over the object). Main thread only.

#include "core/foundation/TColor.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/effects/sprites/THighlightOverlay.h"

#include <cstdint>
#include <memory>

class TSpriteHL : public OC50::TSprite {
public:
    // With a texture, the sprite and its overlay show it.
    static std::shared_ptr<TSpriteHL> Create(int32_t layer, std::shared_ptr<OC50::TTexture> texture = nullptr);
    static OC50::TClassId ClassId();

    explicit TSpriteHL(int32_t layer);
    ~TSpriteHL() override;

    const char* GetClassName() const override;
    bool IsKindOf(OC50::TClassId id) const override;
    bool IsA(OC50::TClassId id) const override { return IsKindOf(id); }
    // The sprite's and the overlay's.
    void SetTexture(std::shared_ptr<OC50::TTexture> texture) override;

    // The overlay's alpha at full highlight; the sprite's own alpha is its draw state's.
    void SetAlpha(float alpha);
    // The overlay shown or hidden, at the highlight alpha times the factor, in the colour.
    void SetHighlight(bool on, float factor, const OC50::TColor& color);
    // The transform's diagonal; the overlay scales with it as a child.
    void SetScale(const OC50::TVec2& scale);

    float GetHighlightAlpha() const { return m_overlay.GetAlpha(); }

private:
    THighlightOverlay<OC50::TSprite> m_overlay{*this};
};
