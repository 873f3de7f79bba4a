#include "core/foundation/TVec4.h"

#include <cmath>

namespace OC50 {

static double LengthOf(const TVec4& v) {
    // In double: squares of large float components would overflow.
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    const double w = v.w;
    return std::sqrt(x * x + y * y + z * z + w * w);
}

float TVec4::Length() const { return static_cast<float>(LengthOf(*this)); }

void TVec4::Normalize() {
    const double length = LengthOf(*this);
    if (length == 0.0)
        return;
    x = static_cast<float>(x / length);
    y = static_cast<float>(y / length);
    z = static_cast<float>(z / length);
    w = static_cast<float>(w / length);
}

TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& c) {
    // 2x2 minors of rows b and c, named by their two columns.
    const float xy = b.x * c.y - b.y * c.x;
    const float xz = b.x * c.z - b.z * c.x;
    const float xw = b.x * c.w - b.w * c.x;
    const float yz = b.y * c.z - b.z * c.y;
    const float yw = b.y * c.w - b.w * c.y;
    const float zw = b.z * c.w - b.w * c.z;
    return TVec4(a.y * zw - a.z * yw + a.w * yz,
                 -(a.x * zw - a.z * xw + a.w * xz),
                 a.x * yw - a.y * xw + a.w * xy,
                 -(a.x * yz - a.y * xz + a.z * xy));
}

}  // namespace OC50
