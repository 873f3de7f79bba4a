/*
 * Holds two floats and gives them componentwise arithmetic, a dot product and lengths. The
 * compound operators change the vector in place and return it, while the free operators leave
 * their operands alone and build a new vector.
 */
#pragma once

namespace OC50 {

// Two-component float vector; a point or an offset in 2D.
class TVec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr TVec2() = default;
    constexpr TVec2(float x_, float y_) : x(x_), y(y_) {}
    // Reads two floats.
    explicit TVec2(const float* xy) : x(xy[0]), y(xy[1]) {}

    TVec2& operator+=(const TVec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    TVec2& operator-=(const TVec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    TVec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    TVec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    TVec2 operator-() const { return TVec2(-x, -y); }

    // Computed in float, so a component above about 1e19 overflows to infinity here, unlike in
    // Length.
    float LengthSquared() const { return x * x + y * y; }
    float Length() const;
    // A zero vector stays as it is.
    void Normalize();
};

inline TVec2 operator+(const TVec2& a, const TVec2& b) { return TVec2(a.x + b.x, a.y + b.y); }
inline TVec2 operator-(const TVec2& a, const TVec2& b) { return TVec2(a.x - b.x, a.y - b.y); }
inline TVec2 operator*(const TVec2& v, float s) { return TVec2(v.x * s, v.y * s); }
// Exact comparison with no tolerance; a NaN component makes a vector unequal even to itself.
inline bool operator==(const TVec2& a, const TVec2& b) { return a.x == b.x && a.y == b.y; }
inline float Dot(const TVec2& a, const TVec2& b) { return a.x * b.x + a.y * b.y; }

}  // namespace OC50
