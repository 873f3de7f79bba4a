#pragma once

#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"

#include <cassert>
#include <cstddef>

namespace OC50 {

// 4x4 float matrix stored as rows, in the row-vector convention of the GPU device: a point is a
// row vector multiplied on the left, and the translation lies in row 3.
class TMat4 {
public:
    TMat4();
    // Row by row.
    TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
          float m21, float m22, float m23, float m30, float m31, float m32, float m33);
    TMat4(const TVec4& row0, const TVec4& row1, const TVec4& row2, const TVec4& row3);

    TVec4& operator[](std::size_t row) {
        assert(row < 4);
        return mRows[row];
    }
    const TVec4& operator[](std::size_t row) const {
        assert(row < 4);
        return mRows[row];
    }

    TMat4& operator/=(float s);

    TMat4 Transpose() const;
    float Determinant() const;
    // Row i is the cross product of the other three rows, negated for rows 1 and 3.
    TMat4 Cofactors() const;
    // The identity when the matrix has no inverse (determinant 0, or not a finite number).
    TMat4 Inverse() const;

    // Left-handed off-centre orthographic projection. A degenerate volume (left == right,
    // bottom == top or near == far) answers false and leaves the matrix as it was.
    bool SetOrthoOffCenter(float left, float right, float bottom, float top, float zNear, float zFar);

private:
    TVec4 mRows[4];
};

TMat4 operator*(const TMat4& a, const TMat4& b);
// Row vector times matrix.
TVec4 operator*(const TVec4& v, const TMat4& m);
// The point (x, y, z, 1) times the matrix; w of the result is dropped, not divided by.
TVec3 operator*(const TVec3& p, const TMat4& m);
// Rows 0 to 2 times the column vector (x, y, z, 1).
TVec3 operator*(const TMat4& m, const TVec3& p);

}  // namespace OC50
