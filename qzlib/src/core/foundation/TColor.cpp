/*
 * Converts byte channels and hue, saturation and lightness into float colours.
 */
#include "core/foundation/TColor.h"

#include "core/foundation/TColor32.h"

namespace OC50 {

TColor::TColor(const TColor32& c)
    : r(c.GetRed() / 255.0f), g(c.GetGreen() / 255.0f), b(c.GetBlue() / 255.0f), a(c.GetAlpha() / 255.0f) {}

void TColor::Set(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    r = static_cast<float>(red) / 255.0f;
    g = static_cast<float>(green) / 255.0f;
    b = static_cast<float>(blue) / 255.0f;
    a = static_cast<float>(alpha) / 255.0f;
}

// Brings t back into 0 to 1 by one turn at most, then follows the hue ramp: rising from p to q,
// flat at q, falling back, flat at p.
static float HueChannel(float p, float q, float t) {
    if (t < 0.0f)
        t += 1.0f;
    else if (t > 1.0f)
        t -= 1.0f;
    if (t < 1.0f / 6.0f)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

TColor HslToRgb(float hue, float saturation, float lightness, float alpha) {
    // q is the highest channel and p the lowest. Hue 0, saturation 1, lightness 0.5 gives q = 1
    // and p = 0, which is pure red; saturation 0 makes both equal the lightness, a grey.
    const float q = lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    return TColor(HueChannel(p, q, hue + 1.0f / 3.0f), HueChannel(p, q, hue), HueChannel(p, q, hue - 1.0f / 3.0f),
                  alpha);
}

}  // namespace OC50
