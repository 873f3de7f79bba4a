#include "core/foundation/TVec2.h"

#include <cmath>

namespace OC50 {

// Lengths are taken in double: squaring a float component above about 1e19 would overflow to
// infinity and a normalised vector would collapse to zero.
float TVec2::Length() const {
    return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

void TVec2::Normalize() {
    const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    if (length == 0.0)
        return;
    x = static_cast<float>(x / length);
    y = static_cast<float>(y / length);
}

}  // namespace OC50
