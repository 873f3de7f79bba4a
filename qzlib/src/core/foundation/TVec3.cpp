/*
 * Builds a three-component vector from a TVec4 and measures and normalises such vectors, with
 * Length and Normalize sharing one double-precision helper.
 */
#include "core/foundation/TVec3.h"

#include "core/foundation/TVec4.h"

#include <cmath>

namespace OC50 {

TVec3::TVec3(const TVec4& v) : x(v.x), y(v.y), z(v.z) {}

static double LengthOf(const TVec3& v) {
    // In double: squares of large float components would overflow.
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

float TVec3::Length() const { return static_cast<float>(LengthOf(*this)); }

void TVec3::Normalize() {
    const double length = LengthOf(*this);
    // Dividing by a zero length would turn every component into NaN.
    if (length == 0.0)
        return;
    x = static_cast<float>(x / length);
    y = static_cast<float>(y / length);
    z = static_cast<float>(z / length);
}

}  // namespace OC50
