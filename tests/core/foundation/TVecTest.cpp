/*
 * Checks arithmetic, lengths, normalising and cross products of vectors with two, three and four
 * components against values worked out by hand. The ExpectNear overloads compare each component
 * with a tolerance where rounding can show, while sums and products of small numbers that a float
 * holds exactly are compared whole with EXPECT_EQ.
 */
#include "core/foundation/TVec2.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/TVec4.h"

#include <gtest/gtest.h>

using OC50::TVec2;
using OC50::TVec3;
using OC50::TVec4;

namespace {

// The tolerance is absolute, which suits unit vectors, whose components are never larger than 1.
void ExpectNear(const TVec2& got, const TVec2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
}
void ExpectNear(const TVec3& got, const TVec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
}
void ExpectNear(const TVec4& got, const TVec4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
    EXPECT_NEAR(got.w, want.w, 1e-5f);
}

TEST(TVec, NormalizeGivesUnitLengthAndLeavesZeroAlone) {
    struct Case {
        TVec2 in, out;
    };
    // Components whose squares over- or underflow a float must still normalise.
    const Case cases2[] = {
        {{0, 0}, {0, 0}},        {{3, 4}, {0.6f, 0.8f}},    {{-3, 4}, {-0.6f, 0.8f}},
        {{1e20f, 0}, {1, 0}},    {{0, -1e-25f}, {0, -1}},   {{3e30f, 4e30f}, {0.6f, 0.8f}},
    };
    for (const Case& c : cases2) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y);
        TVec2 v = c.in;
        // 1e20 squared is 1e40, above the largest float, and 1e-25 squared is 1e-50, below the
        // smallest, so summing plain float squares would give infinity or 0 as the length.
        v.Normalize();
        ExpectNear(v, c.out);
    }

    const TVec3 in3[] = {{0, 0, 0}, {2, 3, 6}, {0, 0, -1e-30f}, {1e30f, 1e30f, 0}};
    // 4 + 9 + 36 = 49, hence the sevenths; two equal components come out as 1 / sqrt(2) each.
    const TVec3 out3[] = {{0, 0, 0}, {2 / 7.0f, 3 / 7.0f, 6 / 7.0f}, {0, 0, -1}, {0.70710678f, 0.70710678f, 0}};
    for (int i = 0; i < 4; ++i) {
        TVec3 v = in3[i];
        v.Normalize();
        ExpectNear(v, out3[i]);
    }

    const TVec4 in4[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 1e25f}};
    const TVec4 out4[] = {{0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        TVec4 v = in4[i];
        v.Normalize();
        ExpectNear(v, out4[i]);
    }
}

TEST(TVec, LengthsOfAllThreeSizes) {
    EXPECT_FLOAT_EQ(TVec2(3, 4).Length(), 5.0f);
    EXPECT_FLOAT_EQ(TVec2(3, 4).LengthSquared(), 25.0f);
    EXPECT_FLOAT_EQ(TVec3(2, 3, 6).Length(), 7.0f);
    EXPECT_FLOAT_EQ(TVec4(1, 2, 2, 4).Length(), 5.0f);
    EXPECT_FLOAT_EQ(TVec4(1, 2, 2, 4).LengthSquared(), 25.0f);
    // The length fits a float although its square, 1e40, does not.
    EXPECT_FLOAT_EQ(TVec2(1e20f, 0).Length(), 1e20f);
}

TEST(TVec, ArithmeticIsComponentWise) {
    TVec3 a(1, 2, 3);
    const TVec3 b(4, 5, 6);
    EXPECT_EQ(a + b, TVec3(5, 7, 9));
    EXPECT_EQ(b - a, TVec3(3, 3, 3));
    EXPECT_EQ(a * 2.0f, TVec3(2, 4, 6));
    EXPECT_EQ(2.0f * a, TVec3(2, 4, 6));
    EXPECT_EQ(-a, TVec3(-1, -2, -3));
    // From (1, 2, 3) the four steps give (5, 7, 9), (4, 6, 8), (8, 12, 16) and (2, 3, 4).
    a += b;
    a -= TVec3(1, 1, 1);
    a *= 2.0f;
    a /= 4.0f;
    EXPECT_EQ(a, TVec3(2, 3, 4));
    EXPECT_TRUE(a != TVec3(2, 3, 4.5f));
    EXPECT_FLOAT_EQ(Dot(TVec3(1, 2, 3), b), 32.0f);

    const float raw[] = {7, 8};
    EXPECT_EQ(TVec2(raw), TVec2(7, 8));
    EXPECT_EQ(TVec2(1, 2) - TVec2(3, 5), TVec2(-2, -3));
    EXPECT_FLOAT_EQ(Dot(TVec2(1, 2), TVec2(3, 4)), 11.0f);

    // q is (2, 3, 4, 5), so half of w is 2.5 and the dot product below is 2 + 5.
    const TVec4 q = TVec4(TVec3(1, 2, 3), 4) + TVec4(1, 1, 1, 1);
    const TVec4 half = q / 2.0f;
    EXPECT_FLOAT_EQ(half.w, 2.5f);
    EXPECT_FLOAT_EQ(Dot(q, TVec4(1, 0, 0, 1)), 7.0f);
    EXPECT_EQ(TVec3(q), TVec3(2, 3, 4));  // w dropped
    EXPECT_EQ(TVec3(TVec2(1, 2), 3), TVec3(1, 2, 3));
}

TEST(TVec, CrossProductsAreOrthogonalToTheirInputs) {
    EXPECT_EQ(Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)), TVec3(0, 0, 1));
    // Swapping the inputs flips the sign.
    EXPECT_EQ(Cross(TVec3(0, 1, 0), TVec3(1, 0, 0)), TVec3(0, 0, -1));
    const TVec3 a(1, 2, 3), b(-4, 0.5f, 2);
    // c is (2.5, -14, 8.5); against a that is 2.5 - 28 + 25.5 = 0.
    const TVec3 c = Cross(a, b);
    EXPECT_NEAR(Dot(c, a), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(c, b), 0.0f, 1e-5f);

    // Three unit axes give plus or minus the fourth, by the sign rule (-1)^i.
    ExpectNear(Cross(TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), TVec4(1, 0, 0, 0));
    // i is the axis left out, counted from 0 at x: here y is missing, so i is 1 and the sign is
    // minus.
    ExpectNear(Cross(TVec4(1, 0, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), TVec4(0, -1, 0, 0));
    ExpectNear(Cross(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 0, 1)), TVec4(0, 0, 1, 0));
    ExpectNear(Cross(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0)), TVec4(0, 0, 0, -1));

    const TVec4 p(1, 2, 3, 4), q(-2, 1, 0.5f, 3), r(0, -1, 2, 1);
    const TVec4 x = Cross(p, q, r);
    EXPECT_NEAR(Dot(x, p), 0.0f, 1e-4f);
    EXPECT_NEAR(Dot(x, q), 0.0f, 1e-4f);
    EXPECT_NEAR(Dot(x, r), 0.0f, 1e-4f);
    // A zero vector would pass the three dot checks as well, so the result must also have some
    // length.
    EXPECT_GT(x.LengthSquared(), 1.0f);
}

}  // namespace
