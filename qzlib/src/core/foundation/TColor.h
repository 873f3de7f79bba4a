#pragma once

#include <cstdint>

namespace OC50 {

class TColor32;

// Colour of four float channels, each 0 to 1, alpha straight (not premultiplied).
class TColor {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr TColor() = default;
    constexpr TColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Each byte divided by 255.
    TColor(const TColor32& c);

    // Byte values 0 to 255 per channel, each divided by 255.
    void Set(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
};

// Exact; a NaN channel never compares equal.
inline bool operator==(const TColor& x, const TColor& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// Hue, saturation, lightness and alpha, each 0 to 1.
TColor HslToRgb(float hue, float saturation, float lightness, float alpha);

}  // namespace OC50
