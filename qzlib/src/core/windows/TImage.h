#pragma once

#include "core/foundation/TColor.h"
#include "core/windows/TWindow.h"

#include <cstdint>
#include <memory>

namespace OC50 {

class TTexture;

// A window that shows one texture, sized from it and a scale; it may be flipped and turned a
// quarter turn. It covers what lies below it until its image turns out to have alpha.
class TImage : public TWindow {
public:
    // Draw flags: a mirror by swapping corners, horizontally or vertically (the texture's own
    // draw-state bits).
    static constexpr uint32_t kFlipHorizontal = 0x11;
    static constexpr uint32_t kFlipVertical = 0x12;
    static constexpr uint32_t kFlipBoth = 0x13;

    static TWindow* Create();
    static TClassId ClassId();

    // Opaque; the flag 0x4 when asked for.
    explicit TImage(bool flag4);

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;
    // "image", "mask", "scale", "alpha", "mipmap", "hflip", "vflip", "rotate", "autoscale"; the
    // description's own size, read last, wins over the texture's.
    void Init(TWindowStyle& style) override;
    void Draw() override;

    // The colour the image's pixels are multiplied by (white: as it is).
    void SetColor(const TColor& color);
    const TColor& GetColor() const { return mColor; }
    // Added to the flags of every draw.
    void SetDrawFlags(uint32_t flags);
    uint32_t GetDrawFlags() const { return mDrawFlags; }

    // Shows the texture and sizes the window to it times the scale (a turned image swaps the
    // sides); an empty texture leaves the size alone.
    void SetTexture(std::shared_ptr<TTexture> texture, float scale = 1.0f);
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    float GetScale() const { return mScale; }
    // A quarter turn: the window becomes the texture's height by its width.
    void SetRotated(bool rotated);
    bool IsRotated() const { return mRotated; }

    // The scale that fits a width x height image to a display: the height's when that enlarges,
    // else the width's; a side of 0 counts as fitting.
    static float AutoScale(uint32_t width, uint32_t height, uint32_t displayWidth, uint32_t displayHeight);

private:
    void FitToTexture();

    std::shared_ptr<TTexture> mTexture;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    TColor mColor{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t mDrawFlags = 0;
    bool mRotated = false;
};

} // namespace OC50
