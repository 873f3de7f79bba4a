/*
 * Builds a sprite's own draw state and folds it into its parent's.
 */
#include "core/render/TDrawSpec.h"

namespace OC50 {

TDrawSpec::TDrawSpec(const TVec2& position, float a, float scale, uint32_t f) : alpha(a), flags(f) {
    if (scale != 1.0f) matrix.Scale(scale);
    matrix[2].x = position.x;
    matrix[2].y = position.y;
}

TDrawSpec TDrawSpec::Combine(const TDrawSpec& parent) const {
    TDrawSpec out = *this;
    out.matrix = matrix * parent.matrix;
    out.alpha = alpha * parent.alpha;
    // XOR lets two flips cancel: 0x01 under a parent's 0x01 gives 0. The mask keeps the parent's
    // other flags out.
    out.flags = flags ^ (parent.flags & (kDrawFlipHorizontal | kDrawFlipVertical));
    out.blendMode = blendMode == -1 ? parent.blendMode : blendMode;
    return out;
}

}  // namespace OC50
