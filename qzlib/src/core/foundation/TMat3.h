#pragma once

#include "core/foundation/TVec2.h"
#include "core/foundation/TVec3.h"

#include <cassert>
#include <cstddef>

namespace OC50 {

// 3x3 float matrix stored as rows. As a 2D transform it maps row vectors (x, y, 1): the upper
// left 2x2 block is the linear part and row 2 holds the translation.
class TMat3 {
public:
    TMat3() { SetIdentity(); }
    // Row by row.
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);

    void SetIdentity();

    TVec3& operator[](std::size_t row) {
        assert(row < 3);
        return mRows[row];
    }
    const TVec3& operator[](std::size_t row) const {
        assert(row < 3);
        return mRows[row];
    }

    // Turns the linear part by the angle (radians); the translation stays.
    void Rotate(float angle);
    // Scales the linear part uniformly; the translation stays.
    void Scale(float s);

private:
    TVec3 mRows[3];
};

// Full product: row i of a times column j of b.
TMat3 operator*(const TMat3& a, const TMat3& b);
// The point as a column vector (x, y, 1).
TVec2 operator*(const TMat3& m, const TVec2& p);
// The point as a row vector (x, y, 1); the transform convention of the sprite tree.
TVec2 operator*(const TVec2& p, const TMat3& m);

// Product of the two linear parts; the result keeps a's translation row.
TMat3 MultiplyLinear2D(const TMat3& a, const TMat3& b);
// Rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1).
TMat3 MakeRotation2d(float angle);

}  // namespace OC50
