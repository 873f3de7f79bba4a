/*
 * Holds a coordinate pair usable in constant expressions, starting at (0, 0) and equal when both
 * coordinates match.
 */
#pragma once

#include <cstdint>

namespace OC50 {

// Integer point, in pixels.
class TPoint {
public:
    int32_t x = 0;
    int32_t y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

}  // namespace OC50
