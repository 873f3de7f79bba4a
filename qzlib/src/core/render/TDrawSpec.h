#pragma once
// The draw state handed down the sprite tree to a texture draw. It sits with the renderer because
// every texture kind draws from it; the sprite code builds and combines it.
#include "core/foundation/TColor.h"
#include "core/foundation/TMat3.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TVec2.h"

#include <cstdint>

namespace OC50 {

struct TDrawSpec {
    enum Flags : uint32_t {
        kDrawFlipHorizontal = 0x01,
        kDrawFlipVertical = 0x02,
        kDrawSourceRect = 0x04,     // draw only the source rectangle
        kDrawPivotOffset = 0x08,    // the offset is the pivot (else the image centre is)
        kDrawFlipInBox = 0x10,      // flips swap corners inside the quad's own box
        kDrawSourceRotated = 0x20,  // the source rectangle is stored a quarter turn
    };

    TMat3 matrix;
    TVec2 offset;
    TColor color{1, 1, 1, 1};
    float alpha = 1.0f;
    TRect sourceRect;  // texels of the drawn texture; all zero: the whole texture
    uint32_t flags = 0;
    int blendMode = -1;  // -1 keeps the current blend mode

    TDrawSpec() = default;
    // Identity scaled by scale, translated to position.
    TDrawSpec(const TVec2& position, float alpha, float scale, uint32_t flags);

    // This (a child's own) draw state under its parent's combined one: the child's transform
    // applies first, alphas multiply, the parent's flips toggle the child's, and the child's blend
    // mode holds unless it keeps the current one. Offset, colour and source rectangle stay the
    // child's.
    TDrawSpec Combine(const TDrawSpec& parent) const;
};

}  // namespace OC50
