/*
 * Checks the matrix types against hand-worked numbers and algebraic identities. Points are row
 * vectors that multiply from the left, so a matrix keeps its translation in the last row and a
 * product applies its left factor first; the small builder helpers write their elements out in
 * that layout. Many results go through comparison helpers with a tolerance, where a tolerance of
 * zero demands equal values. Each test builds its own matrices, so the tests share no state and
 * need no order.
 */
#include "core/foundation/TMat3.h"
#include "core/foundation/TMat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using OC50::TMat3;
using OC50::TMat4;
using OC50::TVec2;
using OC50::TVec3;
using OC50::TVec4;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The offsets sit in the fourth row, where a point's implied w of 1 picks them up: (1, 2, 3)
// through Translation(10, 20, 30) gives (11, 22, 33).
TMat4 Translation(float x, float y, float z) { return TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1); }
TMat4 Scaling(float x, float y, float z) { return TMat4(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1); }
TMat4 RotationZ(float a) {
    // With row vectors the positive sine belongs in the first row: (1, 0) times this matrix is (c,
    // s), so a positive angle turns the x axis towards the y axis.
    const float c = std::cos(a), s = std::sin(a);
    return TMat4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// A NaN in either matrix fails here, since a difference with NaN is never within a tolerance.
void ExpectMatNear(const TMat4& got, const TMat4& want, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i) {
        // The same four checks run for each i, so without the trace a failure would name the
        // component but not the row.
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_NEAR(got[i].x, want[i].x, tolerance);
        EXPECT_NEAR(got[i].y, want[i].y, tolerance);
        EXPECT_NEAR(got[i].z, want[i].z, tolerance);
        EXPECT_NEAR(got[i].w, want[i].w, tolerance);
    }
}
void ExpectVecNear(const TVec3& got, const TVec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}
void ExpectVecNear(const TVec2& got, const TVec2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
}

// Inverse has no separate failure result: for a matrix without an inverse the caller gets
// identity, which looks just like the inverse of identity itself.
TEST(TMat4, InverseUndoesTheMatrixOrAnswersIdentityWhenThereIsNone) {
    struct Case {
        const char* what;
        TMat4 m;
    };
    const Case invertible[] = {
        {"identity", TMat4()},
        {"translation", Translation(3, 4, 5)},
        {"scale then translate", Scaling(2, 4, 8) * Translation(1, 2, 3)},
        {"rotate scale translate", RotationZ(0.5f) * Scaling(2, 3, 0.5f) * Translation(-7, 1, 9)},
        {"general", TMat4(1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 2, 0, 1, 3)},
    };
    for (const Case& c : invertible) {
        SCOPED_TRACE(c.what);
        const TMat4 inv = c.m.Inverse();
        ExpectMatNear(c.m * inv, TMat4());
        ExpectMatNear(inv * c.m, TMat4());
    }
    ExpectMatNear(Translation(3, 4, 5).Inverse(), Translation(-3, -4, -5));
    // Undoing "scale, then translate" means moving back first and shrinking afterwards, so the
    // last row is -1/2, -2/4, -3/8 and not -1, -2, -3.
    ExpectMatNear((Scaling(2, 4, 8) * Translation(1, 2, 3)).Inverse(),
                  TMat4(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first three have a determinant of zero. In the last two, NaN or infinity reaches the
    // determinant, so comparing it with zero alone would let them through.
    const Case singular[] = {
        {"zeros", TMat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        {"flattened", Scaling(1, 0, 1)},
        {"equal rows", TMat4(TVec4(1, 2, 3, 4), TVec4(1, 2, 3, 4), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1))},
        {"not a number", Translation(nan, 0, 0) * Scaling(nan, 1, 1)},
        {"infinite", Scaling(inf, 1, 1)},
    };
    for (const Case& c : singular) {
        SCOPED_TRACE(c.what);
        ExpectMatNear(c.m.Inverse(), TMat4(), 0.0f);
    }
}

TEST(TMat4, DeterminantAndCofactors) {
    EXPECT_FLOAT_EQ(TMat4().Determinant(), 1.0f);
    // Identity with two rows swapped, which must flip the sign.
    EXPECT_FLOAT_EQ(TMat4(TVec4(0, 1, 0, 0), TVec4(1, 0, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)).Determinant(), -1.0f);
    EXPECT_FLOAT_EQ(Scaling(2, 3, 4).Determinant(), 24.0f);
    EXPECT_FLOAT_EQ(Translation(5, 6, 7).Determinant(), 1.0f);
    const TMat4 m(1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 2, 0, 1, 3);
    // Expanded along the first row, whose cofactors are -61, 42, -37 and 53: 1*-61 + 2*42 + 3*-37
    // + 4*53 = 124.
    EXPECT_FLOAT_EQ(m.Determinant(), 124.0f);
    EXPECT_FLOAT_EQ(m.Transpose().Determinant(), 124.0f);

    // Each row of the matrix against its own cofactor row gives the determinant; against another
    // row's, zero.
    const TMat4 c = m.Cofactors();
    // For example, row 1 against cofactor row 0 is 0*-61 + 1*42 + 4*-37 + 2*53 = 0. This holds
    // because a cofactor stands at the position of its own element, not transposed as in the
    // adjugate.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(Dot(m[i], c[j]), i == j ? 124.0f : 0.0f, 1e-3f) << i << "," << j;
}

TEST(TMat4, RowVectorsMultiplyOnTheLeftAndTheProductAppliesLeftFirst) {
    const TVec3 p(1, 2, 3);
    const TMat4 s = Scaling(2, 2, 2);
    const TMat4 t = Translation(10, 20, 30);
    struct Case {
        const char* what;
        TMat4 m;
        TVec3 expected;
    };
    // The numbers make the order visible: for x, s * t gives 1*2 + 10 = 12, while t * s gives (1 +
    // 10)*2 = 22. The quarter turn takes (1, 2) to (-2, 1), and adding (10, 20) makes (8, 21).
    const Case cases[] = {
        {"translate", t, {11, 22, 33}},
        {"scale then translate", s * t, {12, 24, 36}},
        {"translate then scale", t * s, {22, 44, 66}},
        {"rotate a quarter then translate", RotationZ(kPi / 2) * t, {8, 21, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVecNear(p * c.m, c.expected);
        // The column form with the transposed matrix is the same map.
        ExpectVecNear(c.m.Transpose() * p, c.expected);
        // A 4-vector with w = 1 agrees; w = 0 ignores the translation.
        const TVec4 h = TVec4(p, 1) * c.m;
        ExpectVecNear(TVec3(h), c.expected);
        EXPECT_FLOAT_EQ(h.w, 1.0f);
    }
    const TVec4 direction = TVec4(1, 0, 0, 0) * (s * t);
    ExpectVecNear(TVec3(direction), TVec3(2, 0, 0));

    // (p A) B == p (A B)
    const TMat4 a = RotationZ(0.3f) * Scaling(1, 2, 3);
    const TMat4 b = Translation(4, -5, 6) * RotationZ(-1.1f);
    // Associativity is what lets a caller fold a chain of matrices into one before transforming
    // points.
    ExpectVecNear((p * a) * b, p * (a * b));
}

// The TVec3 product returns x, y and z undivided, so a caller that wants projection has to go
// through TVec4 and divide by w itself. Here w' is 1*1 + 1*2 = 3, and dividing would have given
// (1/3, 2/3, 1).
TEST(TMat4, PerspectiveWIsNotDividedOut) {
    TMat4 m;
    m[3].w = 2;   // w' = 2
    m[0].w = 1;   // w' += x
    const TVec3 p = TVec3(1, 2, 3) * m;
    EXPECT_EQ(p, TVec3(1, 2, 3));
    EXPECT_FLOAT_EQ((TVec4(1, 2, 3, 1) * m).w, 3.0f);
}

TEST(TMat4, OrthoOffCenterMapsTheBoxOntoClipSpace) {
    TMat4 m;
    // The arguments run left, right, bottom, top, near, far. Passing 600 as bottom and 0 as top
    // flips y: 0 lands on +1 and 600 on -1. Depth maps to 0..1, not to -1..1.
    ASSERT_TRUE(m.SetOrthoOffCenter(0, 800, 600, 0, 0, 1));  // y grows downward
    ExpectVecNear(TVec3(0, 0, 0) * m, TVec3(-1, 1, 0));
    ExpectVecNear(TVec3(800, 600, 1) * m, TVec3(1, -1, 1));
    ExpectVecNear(TVec3(400, 300, 0.5f) * m, TVec3(0, 0, 0.5f));

    ASSERT_TRUE(m.SetOrthoOffCenter(-2, 6, -1, 3, 10, 20));
    ExpectVecNear(TVec3(-2, -1, 10) * m, TVec3(-1, -1, 0));
    ExpectVecNear(TVec3(6, 3, 20) * m, TVec3(1, 1, 1));

    // A box with no extent would fill the matrix with infinities; it is refused.
    const TMat4 before = m;
    EXPECT_FALSE(m.SetOrthoOffCenter(5, 5, 0, 1, 0, 1));
    EXPECT_FALSE(m.SetOrthoOffCenter(0, 1, 2, 2, 0, 1));
    EXPECT_FALSE(m.SetOrthoOffCenter(0, 1, 0, 1, 3, 3));
    ExpectMatNear(m, before, 0.0f);
}

TEST(TMat4, DivideAndTranspose) {
    // Sixteen different values, so an element taken from the wrong place shows: t[2].w has to be
    // m[3].z, which is 15.
    TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const TMat4 t = m.Transpose();
    EXPECT_FLOAT_EQ(t[0].y, 5.0f);
    EXPECT_FLOAT_EQ(t[3].x, 4.0f);
    EXPECT_FLOAT_EQ(t[2].w, 15.0f);
    ExpectMatNear(t.Transpose(), m, 0.0f);
    m /= 2.0f;
    EXPECT_FLOAT_EQ(m[3].w, 8.0f);
    EXPECT_FLOAT_EQ(m[0].x, 0.5f);
}

TEST(TMat3, TransformsAsRowAndColumnVectors) {
    // Quarter turn: the row vector (1, 0) goes to (0, 1).
    ExpectVecNear(TVec2(1, 0) * OC50::MakeRotation2d(kPi / 2), TVec2(0, 1));
    ExpectVecNear(TVec2(0, 1) * OC50::MakeRotation2d(kPi / 2), TVec2(-1, 0));

    // In the row form the third column adds up to 3 + 6 + 9 = 18. That sum is not divided out,
    // just as w is not for TMat4.
    const TMat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Row form: x m00 + y m10 + m20.
    ExpectVecNear(TVec2(1, 1) * m, TVec2(1 + 4 + 7, 2 + 5 + 8));
    // Column form: m00 x + m01 y + m02.
    ExpectVecNear(m * TVec2(1, 1), TVec2(1 + 2 + 3, 4 + 5 + 6));

    const TMat3 a(2, 0, 0, 0, 3, 0, 10, 20, 1);
    const TMat3 b(0, 1, 0, -1, 0, 0, 5, 6, 1);
    const TMat3 ab = a * b;
    ExpectVecNear((TVec2(1, 2) * a) * b, TVec2(1, 2) * ab);
    // The offset of a passes through b: (10, 20) turns into (-20, 10), and b's own (5, 6) makes it
    // (-15, 16).
    EXPECT_FLOAT_EQ(ab[2].x, 10 * 0 + 20 * -1 + 5);
    EXPECT_FLOAT_EQ(ab[2].z, 1.0f);
}

TEST(TMat3, ScaleAndRotateKeepTheTranslation) {
    TMat3 m;
    // A full product with a scaling matrix on the right would double this offset to (20, 40) too.
    // Scale and Rotate leave the row alone, so (1, 1) lands on (2 + 10, 2 + 20).
    m[2] = TVec3(10, 20, 1);
    m.Scale(2);
    ExpectVecNear(TVec2(1, 1) * m, TVec2(12, 22));
    EXPECT_EQ(m[2], TVec3(10, 20, 1));
    EXPECT_EQ(m[0], TVec3(2, 0, 0));

    m.Rotate(kPi / 2);
    ExpectVecNear(TVec2(1, 0) * m, TVec2(10, 22));  // scaled, turned, then moved
    EXPECT_EQ(m[2], TVec3(10, 20, 1));

    // The linear product leaves the third column of rows 0 and 1 at zero and takes a's last row.
    const TMat3 a(1, 2, 7, 3, 4, 8, 5, 6, 9);
    // The third columns of both matrices and the last row of b must have no effect: a full product
    // would give 1*2 + 2*0 + 7*1 = 9 for r[0].x instead of 2.
    const TMat3 b(2, 0, 3, 0, 2, 3, 1, 1, 1);
    const TMat3 r = OC50::MultiplyLinear2D(a, b);
    EXPECT_EQ(r[0], TVec3(2, 4, 0));
    EXPECT_EQ(r[1], TVec3(6, 8, 0));
    EXPECT_EQ(r[2], TVec3(5, 6, 9));

    // Unlike Scale and Rotate, this does clear the translation row.
    m.SetIdentity();
    EXPECT_EQ(m[0], TVec3(1, 0, 0));
    EXPECT_EQ(m[2], TVec3(0, 0, 1));
}

}  // namespace
