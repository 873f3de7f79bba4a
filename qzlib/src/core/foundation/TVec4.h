#pragma once

#include "core/foundation/TVec3.h"

namespace OC50 {

// Four-component float vector; also a homogeneous point and a quaternion (w the scalar part).
class TVec4 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr TVec4() = default;
    constexpr TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr TVec4(const TVec3& xyz, float w_) : x(xyz.x), y(xyz.y), z(xyz.z), w(w_) {}

    TVec4& operator+=(const TVec4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    TVec4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    TVec4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    TVec4 operator-() const { return TVec4(-x, -y, -z, -w); }

    float LengthSquared() const { return x * x + y * y + z * z + w * w; }
    float Length() const;
    // A zero vector stays as it is.
    void Normalize();
};

inline TVec4 operator+(const TVec4& a, const TVec4& b) { return TVec4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline TVec4 operator*(const TVec4& v, float s) { return TVec4(v.x * s, v.y * s, v.z * s, v.w * s); }
inline TVec4 operator*(float s, const TVec4& v) { return TVec4(s * v.x, s * v.y, s * v.z, s * v.w); }
inline TVec4 operator/(const TVec4& v, float s) { return TVec4(v.x / s, v.y / s, v.z / s, v.w / s); }
inline float Dot(const TVec4& a, const TVec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The vector orthogonal to all three: component i is (-1)^i times the determinant of the rows
// a, b, c without column i.
TVec4 Cross(const TVec4& a, const TVec4& b, const TVec4& c);

}  // namespace OC50
