#pragma once

#include "core/foundation/TPoint.h"

#include <algorithm>
#include <compare>
#include <cstdint>

namespace OC50 {

// Integer rectangle; right and bottom are exclusive. Nothing here normalises a rectangle: an
// intersection of two that do not overlap comes out with right < left or bottom < top, and
// callers test for that.
class TRect {
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    // Wraps instead of overflowing for rectangles spanning the whole int range.
    constexpr int32_t GetWidth() const { return static_cast<int32_t>(static_cast<int64_t>(right) - left); }
    constexpr int32_t GetHeight() const { return static_cast<int32_t>(static_cast<int64_t>(bottom) - top); }

    // These two write into this rectangle; a or b may be this rectangle itself.
    constexpr void Intersection(const TRect& a, const TRect& b) {
        *this = TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom));
    }
    constexpr void Union(const TRect& a, const TRect& b) {
        *this = TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
    }
    constexpr void Union(const TRect& other) { Union(*this, other); }

    // The other's left and top are not smaller and its right and bottom not larger.
    constexpr bool Contains(const TRect& other) const {
        return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
    }
    constexpr bool Contains(const TPoint& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

    // Ordered by left, then top, right and bottom.
    friend constexpr auto operator<=>(const TRect&, const TRect&) = default;
};

}  // namespace OC50
