/*
 * Provides the three-component counterpart of TVec2, which it can extend with a z, and adds the
 * cross product. Compound operators work in place; the free ones return new vectors.
 */
#pragma once

#include "core/foundation/TVec2.h"

namespace OC50 {

// Declared only: TVec4.h includes this header, so including it back would be circular. The
// converting constructor is therefore defined in the .cpp.
class TVec4;

// Three-component float vector.
class TVec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr TVec3() = default;
    constexpr TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr TVec3(const TVec2& xy, float z_) : x(xy.x), y(xy.y), z(z_) {}
    // Drops w. Explicit so that a homogeneous point is never cut down by accident.
    explicit TVec3(const TVec4& v);

    TVec3& operator+=(const TVec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    TVec3& operator-=(const TVec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    TVec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    TVec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    TVec3 operator-() const { return TVec3(-x, -y, -z); }

    // Stays in float, so it can overflow where Length does not.
    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const;
    // A zero vector stays as it is.
    void Normalize();
};

inline TVec3 operator+(const TVec3& a, const TVec3& b) { return TVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline TVec3 operator-(const TVec3& a, const TVec3& b) { return TVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline TVec3 operator*(const TVec3& v, float s) { return TVec3(v.x * s, v.y * s, v.z * s); }
inline TVec3 operator*(float s, const TVec3& v) { return TVec3(s * v.x, s * v.y, s * v.z); }
inline bool operator==(const TVec3& a, const TVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const TVec3& a, const TVec3& b) { return !(a == b); }
inline float Dot(const TVec3& a, const TVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: (1,0,0) with (0,1,0) gives (0,0,1), and swapping the operands flips the sign.
// Parallel vectors give zero.
inline TVec3 Cross(const TVec3& a, const TVec3& b) {
    return TVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace OC50
