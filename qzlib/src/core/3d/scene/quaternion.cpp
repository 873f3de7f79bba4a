#include "core/3d/scene/quaternion.h"

#include "core/foundation/TVec3.h"

#include <cmath>

namespace OC50 {

TMat4 QuatToMatrix(const TVec4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Each product is a float of its own before the sums.
    const float xx = 2.0f * x * x, yy = 2.0f * y * y, zz = 2.0f * z * z;
    const float xy = 2.0f * x * y, xz = 2.0f * x * z, yz = 2.0f * y * z;
    const float zw = 2.0f * z * w, yw = 2.0f * y * w, wx = 2.0f * w * x;
    return TMat4(1.0f - yy - zz, xy + zw, xz - yw, 0.0f,  //
                 xy - zw, 1.0f - xx - zz, yz + wx, 0.0f,  //
                 xz + yw, yz - wx, 1.0f - xx - yy, 0.0f,  //
                 0.0f, 0.0f, 0.0f, 1.0f);
}

namespace {

// Rows 0-2 become a proper rotation: row 0's direction, then the normal of rows 0 and 1.
void OrthonormalizeRotationRows(TMat4& m) {
    TVec3 a(m[0].x, m[0].y, m[0].z);
    a.Normalize();
    TVec3 c = Cross(a, TVec3(m[1].x, m[1].y, m[1].z));
    c.Normalize();
    const TVec3 b = Cross(c, a);
    m[0] = TVec4(a, 0.0f);
    m[1] = TVec4(b, 0.0f);
    m[2] = TVec4(c, 0.0f);
}

// S = 2 sqrt(sum), each step a float: the pivot component S / 4 and the factor 1 / S.
struct TQuatPivot {
    float quarter;
    float inv;
    explicit TQuatPivot(float sum) {
        const float root = std::sqrt(sum);
        const float s = 2.0f * root;
        quarter = s * 0.25f;
        inv = 1.0f / s;
    }
};

}  // namespace

TVec4 MatrixToQuat(const TMat4& source) {
    TMat4 m = source;
    m[0].w = 0.0f;
    m[1].w = 0.0f;
    m[2].w = 0.0f;
    // A NaN determinant compares false and leaves the block as it is.
    const float det = m.Determinant();
    if (std::fabs(det - 1.0f) > 0.01f)
        OrthonormalizeRotationRows(m);

    const float m00 = m[0].x, m01 = m[0].y, m02 = m[0].z;
    const float m10 = m[1].x, m11 = m[1].y, m12 = m[1].z;
    const float m20 = m[2].x, m21 = m[2].y, m22 = m[2].z;
    const float trace = (m11 + m00) + m22;
    // Each branch divides by the largest of the four components, S / 4, to stay accurate.
    if (trace > 0.0f) {
        const TQuatPivot p(1.0f + trace);
        return TVec4((m12 - m21) * p.inv, (m20 - m02) * p.inv, (m01 - m10) * p.inv, p.quarter);
    }
    if (m00 > m11 && m00 > m22) {
        const TQuatPivot p(1.0f + m00 - m11 - m22);
        return TVec4(p.quarter, (m10 + m01) * p.inv, (m20 + m02) * p.inv, (m12 - m21) * p.inv);
    }
    if (m11 > m22) {
        const TQuatPivot p(1.0f + m11 - m00 - m22);
        return TVec4((m10 + m01) * p.inv, p.quarter, (m21 + m12) * p.inv, (m20 - m02) * p.inv);
    }
    const TQuatPivot p(1.0f + m22 - m00 - m11);
    return TVec4((m20 + m02) * p.inv, (m21 + m12) * p.inv, p.quarter, (m01 - m10) * p.inv);
}

TVec4 Slerp(const TVec4& q0, const TVec4& q1, float t) {
    float d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    if (d > 1.0f)
        d = 1.0f;
    else if (d < -1.0f)
        d = -1.0f;
    float sign = 1.0f;
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    if (d >= 0.99f || std::isnan(d)) {
        TVec4 blend = QuatScaled(1.0f - t, q0);
        QuatAccumulate(blend, QuatScaled(sign * t, q1));
        blend.Normalize();
        return blend;
    }
    const float theta = std::acos(d);
    const float sinTheta = std::sin(theta);
    const float w0 = std::sin((1.0f - t) * theta) / sinTheta;
    const float w1 = sign * std::sin(t * theta) / sinTheta;
    TVec4 result = QuatScaled(w0, q0);
    QuatAccumulate(result, QuatScaled(w1, q1));
    return result;
}

TVec4 QuatScaled(float w, const TVec4& q) { return TVec4(w * q.x, w * q.y, w * q.z, w * q.w); }

void QuatAccumulate(TVec4& a, const TVec4& b) { a += b; }

}  // namespace OC50
