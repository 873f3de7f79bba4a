/*
 * Builds and combines 3x3 matrices for 2D transforms. Rotate and Scale multiply on the right
 * through MultiplyLinear2D, so for row-vector points the new turn or scale acts after the existing
 * linear part.
 */
#include "core/foundation/TMat3.h"

#include <cmath>

namespace OC50 {

TMat3::TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
    : mRows{TVec3(m00, m01, m02), TVec3(m10, m11, m12), TVec3(m20, m21, m22)} {}

void TMat3::SetIdentity() {
    mRows[0] = TVec3(1.0f, 0.0f, 0.0f);
    mRows[1] = TVec3(0.0f, 1.0f, 0.0f);
    mRows[2] = TVec3(0.0f, 0.0f, 1.0f);
}

void TMat3::Rotate(float angle) { *this = MultiplyLinear2D(*this, MakeRotation2d(angle)); }

void TMat3::Scale(float s) {
    *this = MultiplyLinear2D(*this, TMat3(s, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, 1.0f));
}

TMat3 operator*(const TMat3& a, const TMat3& b) {
    TMat3 r;
    for (std::size_t i = 0; i < 3; ++i) {
        const TVec3& row = a[i];
        r[i] = TVec3(row.x * b[0].x + row.y * b[1].x + row.z * b[2].x,
                     row.x * b[0].y + row.y * b[1].y + row.z * b[2].y,
                     row.x * b[0].z + row.y * b[1].z + row.z * b[2].z);
    }
    return r;
}

// Takes the translation from the z column, so a translation stored in row 2 has no effect here;
// the overload with the point on the left applies it.
TVec2 operator*(const TMat3& m, const TVec2& p) {
    return TVec2(m[0].x * p.x + m[0].y * p.y + m[0].z, m[1].x * p.x + m[1].y * p.y + m[1].z);
}

TVec2 operator*(const TVec2& p, const TMat3& m) {
    return TVec2(p.x * m[0].x + p.y * m[1].x + m[2].x, p.x * m[0].y + p.y * m[1].y + m[2].y);
}

TMat3 MultiplyLinear2D(const TMat3& a, const TMat3& b) {
    TMat3 r;
    r[0] = TVec3(a[0].x * b[0].x + a[0].y * b[1].x, a[0].x * b[0].y + a[0].y * b[1].y, 0.0f);
    r[1] = TVec3(a[1].x * b[0].x + a[1].y * b[1].x, a[1].x * b[0].y + a[1].y * b[1].y, 0.0f);
    // Copied rather than multiplied: with translation (5, 7), scaling by 2 keeps (5, 7), where the
    // full product would give (10, 14).
    r[2] = a[2];
    return r;
}

// For row vectors a quarter turn takes (1, 0) to (0, 1).
TMat3 MakeRotation2d(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return TMat3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace OC50
