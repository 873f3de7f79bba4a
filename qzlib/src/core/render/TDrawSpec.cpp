#include "core/render/TDrawSpec.h"

namespace OC50 {

TDrawSpec::TDrawSpec(const TVec2& position, float a, float scale, uint32_t f) : alpha(a), flags(f) {
    if (scale != 1.0f) matrix.Scale(scale);
    matrix[2].x = position.x;
    matrix[2].y = position.y;
}

TDrawSpec TDrawSpec::Combine(const TDrawSpec& parent, const TDrawSpec& child) {
    TDrawSpec out = child;
    out.matrix = child.matrix * parent.matrix;
    out.alpha = parent.alpha * child.alpha;
    const uint32_t flips = kFlipHorizontal | kFlipVertical;
    out.flags = (child.flags & ~flips) | ((child.flags ^ parent.flags) & flips);
    out.blendMode = parent.blendMode == -1 ? child.blendMode : parent.blendMode;
    return out;
}

}  // namespace OC50
