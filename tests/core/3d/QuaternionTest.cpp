// Quaternion maths: matrix round trips, the four extraction branches, orthonormalisation of
// scaled and mirrored blocks, and both interpolation paths.
#include "core/3d/scene/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace OC50;

namespace {

TMat4 DiagonalMat(float a, float b, float c) {
    return TMat4(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, 1);
}

TMat4 Scaled3x3(TMat4 m, float s) {
    for (int r = 0; r < 3; ++r) {
        m[r].x *= s;
        m[r].y *= s;
        m[r].z *= s;
    }
    return m;
}

::testing::AssertionResult QuatNear(const TVec4& a, const TVec4& b, float tolerance) {
    const float d = std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                              std::fmax(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << "), off by " << d;
}

// Exact, component by component.
::testing::AssertionResult QuatIs(const TVec4& a, const TVec4& b) { return QuatNear(a, b, 0.0f); }

TVec4 QuatAxisAngle(float x, float y, float z, float angle) {
    const float s = std::sin(angle / 2);
    return TVec4(x * s, y * s, z * s, std::cos(angle / 2));
}

TVec4 NormalizedQuat(TVec4 q) {
    q.Normalize();
    return q;
}

}  // namespace

TEST(Quaternion, MatrixConversionCases) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const TVec4 quarterTurn = QuatAxisAngle(0.6f, 0.0f, 0.8f, 1.2f);
    const TMat4 rotation = QuatToMatrix(quarterTurn);
    TMat4 translated = rotation;
    translated[0].w = 5, translated[1].w = -6, translated[2].w = 7;
    translated[3] = TVec4(10, 20, 30, 1);
    // Determinant 1.005: close enough to 1 to be used as it stands.
    const TMat4 nearlyUnit = DiagonalMat(1.005f, 1, 1);

    struct Case {
        const char* name;
        TMat4 m;
        TVec4 q;
    };
    const std::vector<Case> cases = {
        {"identity: T = 3, S = 4", DiagonalMat(1, 1, 1), TVec4(0, 0, 0, 1)},
        {"diagonal (1, -1, -1): x is the largest", DiagonalMat(1, -1, -1), TVec4(1, 0, 0, 0)},
        {"diagonal (-1, 1, -1): y is the largest", DiagonalMat(-1, 1, -1), TVec4(0, 1, 0, 0)},
        {"diagonal (-1, -1, 1): a tie on x and y falls to z", DiagonalMat(-1, -1, 1), TVec4(0, 0, 1, 0)},
        {"translation in both places ignored", translated, MatrixToQuat(rotation)},
        {"uniform scale 2 of the identity", DiagonalMat(2, 2, 2), TVec4(0, 0, 0, 1)},
        {"determinant 1.005 is used without orthonormalising", nearlyUnit,
         TVec4(0, 0, 0, 2.0f * std::sqrt(1.0f + ((1.0f + 1.005f) + 1.0f)) * 0.25f)},
        {"mirror in x becomes a half turn about y", DiagonalMat(-1, 1, 1), TVec4(0, 1, 0, 0)},
        {"zero matrix: no direction to keep", TMat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
         TVec4(0, 0, 0.5f, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(QuatIs(MatrixToQuat(c.m), c.q));
    }
    EXPECT_NE(MatrixToQuat(nearlyUnit).w, 1.0f);
    // Rebuilding the basis rounds a little differently from the rotation itself.
    EXPECT_TRUE(QuatNear(MatrixToQuat(Scaled3x3(rotation, 2)), quarterTurn, 1e-6f));
    // A point mirror (determinant -1) keeps row 0's direction and the normal of rows 0 and 1:
    // the rotation followed by a half turn about z.
    EXPECT_TRUE(QuatNear(MatrixToQuat(Scaled3x3(rotation, -1)), MatrixToQuat(DiagonalMat(-1, -1, 1) * rotation), 1e-6f));

    // Identity the other way, exactly.
    const TMat4 identity = QuatToMatrix(TVec4(0, 0, 0, 1));
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) EXPECT_EQ((&identity[r].x)[col], r == col ? 1.0f : 0.0f);
    // The row-vector layout: a quarter turn about z takes x to y (p * M).
    const TMat4 z90 = QuatToMatrix(QuatAxisAngle(0, 0, 1, static_cast<float>(M_PI / 2)));
    EXPECT_NEAR(z90[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(z90[1].x, -1.0f, 1e-6f);

    // Not a number, infinite: a result, never a trap.
    for (const TMat4& bad : {DiagonalMat(kNaN, 1, 1), TMat4(kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                                                         kNaN, kNaN, kNaN, kNaN, kNaN),
                             DiagonalMat(std::numeric_limits<float>::infinity(), 1, 1)}) {
        const TVec4 q = MatrixToQuat(bad);
        EXPECT_TRUE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
    }
}

// Over many random rotations: the matrix is orthonormal and extracting gives q back, up to sign.
TEST(Quaternion, RandomUnitQuaternionsRoundTrip) {
    std::mt19937 random(81);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    int checked = 0;
    while (checked < 2000) {
        TVec4 q(component(random), component(random), component(random), component(random));
        if (q.LengthSquared() < 1e-4f) continue;
        q.Normalize();
        ++checked;
        SCOPED_TRACE(::testing::Message() << "q = (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")");
        const TMat4 m = QuatToMatrix(q);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const float dot = m[i].x * m[j].x + m[i].y * m[j].y + m[i].z * m[j].z;
                ASSERT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
            }
        }
        ASSERT_NEAR(m.Determinant(), 1.0f, 1e-5f);
        const TVec4 back = MatrixToQuat(m);
        ASSERT_TRUE(QuatNear(back, q, 1e-5f) || QuatNear(back, -q, 1e-5f))
            << "(" << back.x << ", " << back.y << ", " << back.z << ", " << back.w << ")";
    }
}

TEST(Quaternion, SlerpCases) {
    const TVec4 q0 = QuatAxisAngle(0, 1, 0, 0.3f);
    const TVec4 q1 = QuatAxisAngle(0.6f, 0, 0.8f, 2.0f);
    const TVec4 negatedQ1 = -q1;

    // The ends, and the sign taken from the dot product.
    EXPECT_TRUE(QuatNear(Slerp(q0, q1, 0.0f), q0, 1e-6f));
    EXPECT_TRUE(QuatNear(Slerp(q0, q1, 1.0f), q1, 1e-6f));
    ASSERT_LT(q0.x * negatedQ1.x + q0.y * negatedQ1.y + q0.z * negatedQ1.z + q0.w * negatedQ1.w, 0.0f);
    EXPECT_TRUE(QuatNear(Slerp(q0, negatedQ1, 1.0f), q1, 1e-6f));
    EXPECT_TRUE(QuatNear(Slerp(q0, negatedQ1, 0.4f), Slerp(q0, q1, 0.4f), 1e-6f));

    // q and -q: the flip makes them one rotation, and the result is q all the way.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(QuatNear(Slerp(q1, -q1, t), q1, 1e-6f));
    }

    // Around the switch to the linear path: dot 0.99 exactly and the float just below it.
    auto partner = [](float dot) { return TVec4(std::sqrt(1.0f - dot * dot), 0, 0, dot); };
    const TVec4 identity(0, 0, 0, 1);
    struct Case {
        const char* name;
        float dot;
        bool linear;
    };
    for (const Case& c : std::vector<Case>{{"0.995 linear", 0.995f, true},
                                           {"0.99 linear", 0.99f, true},
                                           {"just below 0.99 spherical", std::nextafter(0.99f, 0.0f), false},
                                           {"0.98 spherical", 0.98f, false}}) {
        SCOPED_TRACE(c.name);
        const TVec4 other = partner(c.dot);
        const float t = 0.25f;
        const TVec4 linear = NormalizedQuat(identity * (1 - t) + other * t);
        const float theta = std::acos(c.dot);
        const TVec4 spherical =
            identity * (std::sin((1 - t) * theta) / std::sin(theta)) + other * (std::sin(t * theta) / std::sin(theta));
        EXPECT_TRUE(QuatIs(Slerp(identity, other, t), c.linear ? linear : spherical));
    }
    // The paths do differ at 0.98, or the case above would prove nothing.
    {
        const TVec4 other = partner(0.98f);
        EXPECT_FALSE(QuatNear(Slerp(identity, other, 0.25f), NormalizedQuat(identity * 0.75f + other * 0.25f), 1e-7f));
    }

    // The spherical path does not normalize; the linear one does.
    EXPECT_LT(Slerp(q0 * 0.5f, q1 * 0.5f, 0.5f).Length(), 0.9f);
    EXPECT_NEAR(Slerp(identity * 0.5f, identity * 2.0f, 0.3f).Length(), 1.0f, 1e-6f);
    // Two zero quaternions: the linear path, left at zero instead of dividing by it.
    EXPECT_TRUE(QuatIs(Slerp(TVec4(), TVec4(), 0.5f), TVec4()));
    EXPECT_TRUE(QuatIs(Slerp(TVec4(1, 0, 0, 0), TVec4(-1, 0, 0, 0), 0.5f), TVec4(1, 0, 0, 0)));

    // Not a number in either end: the linear path, NaN out, no trap.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const TVec4 bad = Slerp(TVec4(kNaN, 0, 0, 1), q1, 0.5f);
    EXPECT_TRUE(std::isnan(bad.x));
}

TEST(Quaternion, WeightedBlend) {
    // No sign alignment: a rotation and its negation cancel out.
    const TVec4 q = QuatAxisAngle(0, 0, 1, 0.7f);
    TVec4 sum;
    QuatAccumulate(sum, QuatScaled(0.5f, q));
    QuatAccumulate(sum, QuatScaled(0.5f, -q));
    EXPECT_TRUE(QuatIs(sum, TVec4()));
    // Weights 1/4 and 3/4 of two rotations about one axis, normalized: between them.
    sum = TVec4();
    QuatAccumulate(sum, QuatScaled(0.25f, QuatAxisAngle(0, 0, 1, 0.0f)));
    QuatAccumulate(sum, QuatScaled(0.75f, QuatAxisAngle(0, 0, 1, 1.0f)));
    sum.Normalize();
    const float angle = 2 * std::atan2(sum.z, sum.w);
    EXPECT_GT(angle, 0.5f);
    EXPECT_LT(angle, 1.0f);
}
