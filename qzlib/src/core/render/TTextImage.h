#pragma once
// A text that stays the same from frame to frame, kept as pixels: the text graphic draws its
// segments once into a texture of stacked layers (each pixel of a layer holds one segment's colour
// and coverage), and every later frame shows the layers as quads, which the driver blends exactly
// as it would have blended the segments. Text that changed since the last frame is drawn the
// plain way, so animated or scrolling text never pays for the texture.
#include "core/foundation/TRect.h"
#include "core/foundation/TVec2.h"

#include <array>
#include <cstdint>
#include <memory>

namespace OC50 {

class TTextGraphic;
class TSurfaceTexture;

class TTextImage {
public:
    // Draws the graphic as TTextGraphic::Draw would at that position on the screen; false when
    // the caller must draw it the plain way (shortcuts off, drawing into a texture, display
    // scaling, a position between quarter pixels, rotation, a changed text, or a text whose
    // layers do not fit). With a margin of 0 the text is cut to its box of width by clipHeight,
    // as a window's clip rectangle cuts it; a text not cut to a box gives the room around the box
    // its glyphs may reach, and is drawn the plain way when they reach further.
    bool Draw(TTextGraphic& graphic, const TVec2& position, int width, int clipHeight, float scale, float alpha,
              int margin);
    // Drops the pixels; the next frame draws the plain way.
    void Forget();

    // Deepest stack of segments on one pixel that is kept as layers.
    static constexpr int kMaxLayers = 4;
    int GetLayerCount() const { return mLayers; }

private:
    struct Key {
        const TTextGraphic* graphic = nullptr;
        std::uint32_t revision = 0;
        std::uint32_t deviceGeneration = 0;
        float scroll = 0.0f, scale = 0.0f, alpha = 0.0f;
        int width = 0, clipHeight = 0, margin = 0;
        float fractionX = 0.0f, fractionY = 0.0f;
        bool operator==(const Key& other) const;
    };
    bool Build(TTextGraphic& graphic);
    bool BuildLayers(TTextGraphic& graphic, int layers, bool& overflow);

    Key mSeen;
    bool mSeenValid = false;
    bool mBuilt = false;   // the texture holds mSeen's text
    bool mFailed = false;  // mSeen's text does not fit in layers: plain drawing until it changes
    int mLayers = 0;         // layers the text uses
    int mTextureLayers = 0;  // layers the texture holds
    std::array<TRect, kMaxLayers> mAreas{};  // the pixels each layer holds, within the layer
    std::shared_ptr<TSurfaceTexture> mTexture;
    std::uint32_t mTextureGeneration = 0;
};

}  // namespace OC50
