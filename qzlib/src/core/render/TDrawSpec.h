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
        kFlipHorizontal = 0x01,
        kFlipVertical = 0x02,
        kUseSourceRect = 0x04,
        kAnchorAtOffset = 0x08,
        kFlipInPlace = 0x10,
        kSourceRotated = 0x20,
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

    // The parent's draw state combined with a child's: matrices and alphas multiply, flips toggle,
    // the child's blend mode applies where the parent keeps the current one.
    static TDrawSpec Combine(const TDrawSpec& parent, const TDrawSpec& child);
};

}  // namespace OC50
