/*
 * Provides 4x4 matrices stored as rows, with their inverse, an orthographic projection and
 * products with vectors. Determinant, Cofactors and Inverse all rest on the three-vector Cross,
 * and the matrix product is built from the row-vector product.
 */
#include "core/foundation/TMat4.h"

#include <cmath>

namespace OC50 {

TMat4::TMat4()
    : mRows{TVec4(1.0f, 0.0f, 0.0f, 0.0f), TVec4(0.0f, 1.0f, 0.0f, 0.0f), TVec4(0.0f, 0.0f, 1.0f, 0.0f),
            TVec4(0.0f, 0.0f, 0.0f, 1.0f)} {}

TMat4::TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
             float m21, float m22, float m23, float m30, float m31, float m32, float m33)
    : mRows{TVec4(m00, m01, m02, m03), TVec4(m10, m11, m12, m13), TVec4(m20, m21, m22, m23),
            TVec4(m30, m31, m32, m33)} {}

TMat4::TMat4(const TVec4& row0, const TVec4& row1, const TVec4& row2, const TVec4& row3)
    : mRows{row0, row1, row2, row3} {}

TMat4& TMat4::operator/=(float s) {
    for (TVec4& row : mRows)
        row /= s;
    return *this;
}

TMat4 TMat4::Transpose() const {
    const TVec4* r = mRows;
    return TMat4(r[0].x, r[1].x, r[2].x, r[3].x, r[0].y, r[1].y, r[2].y, r[3].y, r[0].z, r[1].z, r[2].z, r[3].z,
                 r[0].w, r[1].w, r[2].w, r[3].w);
}

float TMat4::Determinant() const { return Dot(mRows[0], Cross(mRows[1], mRows[2], mRows[3])); }

// Row i of the result is the cross product of the other three rows. The sign alternates because
// bringing row i to the front takes i swaps, each of which flips the determinant.
TMat4 TMat4::Cofactors() const {
    const TVec4* r = mRows;
    return TMat4(Cross(r[1], r[2], r[3]), -Cross(r[0], r[2], r[3]), Cross(r[0], r[1], r[3]), -Cross(r[0], r[1], r[2]));
}

TMat4 TMat4::Inverse() const {
    const TMat4 cofactors = Cofactors();
    // Expanding along row 0 reuses the cofactors and gives the same value as Determinant. Only an
    // exact zero or a non-finite result falls back to identity, so callers cannot tell that case
    // from a true identity inverse.
    const float det = Dot(mRows[0], cofactors[0]);
    if (det == 0.0f || !std::isfinite(det))
        return TMat4();
    TMat4 inverse = cofactors.Transpose();
    inverse /= det;
    return inverse;
}

// For row vectors this maps x and y to -1..1 and z to 0..1. With left 0 and right 800, x = 200
// gives 0.5 - 1 = -0.5. An empty range would divide by zero, so it returns false and leaves the
// matrix unchanged.
bool TMat4::SetOrthoOffCenter(float left, float right, float bottom, float top, float zNear, float zFar) {
    if (left == right || bottom == top || zNear == zFar)
        return false;
    mRows[0] = TVec4(2.0f / (right - left), 0.0f, 0.0f, 0.0f);
    mRows[1] = TVec4(0.0f, 2.0f / (top - bottom), 0.0f, 0.0f);
    mRows[2] = TVec4(0.0f, 0.0f, 1.0f / (zFar - zNear), 0.0f);
    mRows[3] = TVec4((left + right) / (left - right), (top + bottom) / (bottom - top), zNear / (zNear - zFar), 1.0f);
    return true;
}

TMat4 operator*(const TMat4& a, const TMat4& b) {
    // Each row of a goes through b, so v * (a * b) applies a first and then b.
    return TMat4(a[0] * b, a[1] * b, a[2] * b, a[3] * b);
}

TVec4 operator*(const TVec4& v, const TMat4& m) {
    return TVec4(v.x * m[0].x + v.y * m[1].x + v.z * m[2].x + v.w * m[3].x,
                 v.x * m[0].y + v.y * m[1].y + v.z * m[2].y + v.w * m[3].y,
                 v.x * m[0].z + v.y * m[1].z + v.z * m[2].z + v.w * m[3].z,
                 v.x * m[0].w + v.y * m[1].w + v.z * m[2].w + v.w * m[3].w);
}

// Treats w as 1 and neither computes nor divides by the resulting w, so the fourth column is
// ignored.
TVec3 operator*(const TVec3& p, const TMat4& m) {
    return TVec3(p.x * m[0].x + p.y * m[1].x + p.z * m[2].x + m[3].x,
                 p.x * m[0].y + p.y * m[1].y + p.z * m[2].y + m[3].y,
                 p.x * m[0].z + p.y * m[1].z + p.z * m[2].z + m[3].z);
}

// Column-vector form: the translation comes from each row's w, not from row 3.
TVec3 operator*(const TMat4& m, const TVec3& p) {
    return TVec3(m[0].x * p.x + m[0].y * p.y + m[0].z * p.z + m[0].w,
                 m[1].x * p.x + m[1].y * p.y + m[1].z * p.z + m[1].w,
                 m[2].x * p.x + m[2].y * p.y + m[2].z * p.z + m[2].w);
}

}  // namespace OC50
