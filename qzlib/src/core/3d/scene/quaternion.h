#pragma once
// Quaternion operations of the 3D code. A quaternion is a TVec4: x, y, z the vector part, w the
// scalar part, identity (0, 0, 0, 1). None of these normalizes its input. Every step rounds to
// single precision where it is written, so results match bit for bit across builds.
#include "core/foundation/TMat4.h"
#include "core/foundation/TVec4.h"

namespace OC50 {

// The rotation matrix in the row-vector layout (p * M); column-vector code takes the same
// sixteen numbers.
TMat4 QuatToMatrix(const TVec4& q);

// The rotation of m's upper 3x3 block; the translation is ignored. A block whose determinant is
// more than 0.01 away from 1 (a scale or a mirror) is first rebuilt as an orthonormal basis.
// Not normalized: a rotation built by QuatToMatrix from unit q gives q or -q.
TVec4 MatrixToQuat(const TMat4& m);

// From q0 (t = 0) to q1 (t = 1), along the shorter arc. Nearly parallel ends (dot 0.99 or more,
// or not a number) take the normalized linear blend, where the spherical form loses precision.
TVec4 Slerp(const TVec4& q0, const TVec4& q1, float t);

// Weighted blending: sum QuatScaled(weight, q) into a zero quaternion with QuatAccumulate, then
// normalize. No sign alignment is made between the summed quaternions.
TVec4 QuatScaled(float w, const TVec4& q);
void QuatAccumulate(TVec4& a, const TVec4& b);

}  // namespace OC50
