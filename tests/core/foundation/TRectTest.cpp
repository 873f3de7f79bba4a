/*
 * Checks integer rectangles given as left, top, right and bottom, where right and bottom lie just
 * outside the area. The tables cover holding points and other rectangles, intersection and union,
 * size, and sort order. Results with negative width or height are expected and kept as they come,
 * since that is how rectangles lying apart are recognised.
 */
#include "core/foundation/TRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using OC50::TPoint;
using OC50::TRect;

namespace {

TEST(TRect, PointInsideExcludesRightAndBottom) {
    const TRect r(10, 20, 30, 50);
    struct Case {
        TPoint p;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true},  {{29, 49}, true},  {{20, 30}, true},  {{30, 30}, false}, {{20, 50}, false},
        {{9, 30}, false},  {{20, 19}, false}, {{30, 50}, false}, {{-20, -30}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;

    // A rectangle without area holds no point, not even its own corner.
    EXPECT_FALSE(TRect(5, 5, 5, 9).Contains(TPoint(5, 6)));
    // The right edge 2 lies left of the left edge 5, and x = 3 falls between them, yet the
    // inverted rectangle still holds nothing.
    EXPECT_FALSE(TRect(5, 5, 2, 9).Contains(TPoint(3, 6)));
}

TEST(TRect, HoldsAnotherWhenNoEdgeReachesOut) {
    // Shared edges count as held here, so a right edge of 100 passes and 101 fails, unlike the
    // point test, where a point on the right edge is outside.
    const TRect r(0, 0, 100, 50);
    struct Case {
        TRect other;
        bool held;
    };
    const Case cases[] = {
        {{0, 0, 100, 50}, true},   {{10, 10, 20, 20}, true},  {{0, 10, 100, 20}, true},
        {{-1, 0, 50, 50}, false},  {{0, -1, 50, 50}, false},  {{0, 0, 101, 50}, false},
        {{0, 0, 100, 51}, false},  {{90, 40, 110, 60}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.other), c.held) << c.other.left << "," << c.other.top << "," << c.other.right << ","
                                               << c.other.bottom;
}

TEST(TRect, IntersectionAndUnionAreNotNormalised) {
    struct Case {
        TRect a, b, intersection, united;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
        // Touching edges share no pixel: the intersection has zero width.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}},
        // Apart: right ends up left of left; callers test for that.
        {{0, 0, 10, 10}, {20, 30, 25, 35}, {20, 30, 10, 10}, {0, 0, 25, 35}},
    };
    for (const Case& c : cases) {
        TRect i;
        // Takes the larger left and top and the smaller right and bottom; the union does the
        // reverse. For the rectangles lying apart this gives left 20 with right 10.
        i.Intersection(c.a, c.b);
        EXPECT_EQ(i, c.intersection);
        TRect u;
        u.Union(c.a, c.b);
        EXPECT_EQ(u, c.united);
        // The one-argument form grows the rectangle in place and must agree with the two-argument
        // form.
        TRect v = c.a;
        v.Union(c.b);
        EXPECT_EQ(v, c.united);
        // The result may be written over one of the inputs.
        TRect self = c.a;
        self.Intersection(self, c.b);
        EXPECT_EQ(self, c.intersection);
    }
    TRect apart;
    apart.Intersection(TRect(0, 0, 10, 10), TRect(20, 30, 25, 35));
    // Width is 10 - 20 = -10 and height 10 - 30 = -20.
    EXPECT_LT(apart.GetWidth(), 0);
    EXPECT_LT(apart.GetHeight(), 0);
}

TEST(TRect, SizeAndOrder) {
    EXPECT_EQ(TRect(10, 20, 30, 50).GetWidth(), 20);
    EXPECT_EQ(TRect(10, 20, 30, 50).GetHeight(), 30);
    EXPECT_EQ(TRect().GetWidth(), 0);

    // One edge is set in each, which shows the order of comparison: left decides first, then top,
    // right and bottom.
    std::vector<TRect> rects = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}};
    std::sort(rects.begin(), rects.end());
    const std::vector<TRect> ordered = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
    EXPECT_EQ(rects, ordered);
}

}  // namespace
