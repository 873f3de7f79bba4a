#pragma once

#include <cstdint>

namespace OC50 {

class TColor;

// Packed colour word: alpha in the top byte, then red, green, and blue in the low byte; the
// layout of a vertex colour and of a texture pixel.
class TColor32 {
public:
    uint32_t argb = 0;

    constexpr TColor32() = default;
    constexpr TColor32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : argb(static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
               static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue)) {}
    constexpr TColor32(uint32_t word) : argb(word) {}
    // Each channel times 255, truncated; channels outside 0 to 1 (and NaN, as 0) are clamped.
    TColor32(const TColor& c);

    constexpr uint8_t GetAlpha() const { return static_cast<uint8_t>(argb >> 24); }
    constexpr uint8_t GetRed() const { return static_cast<uint8_t>(argb >> 16); }
    constexpr uint8_t GetGreen() const { return static_cast<uint8_t>(argb >> 8); }
    constexpr uint8_t GetBlue() const { return static_cast<uint8_t>(argb); }
    void SetAlpha(uint8_t alpha) { argb = (argb & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24; }
};

static_assert(sizeof(TColor32) == 4, "a TColor32 is exactly one vertex colour word");

}  // namespace OC50
