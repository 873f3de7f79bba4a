/*
 * Checks colours in two forms, four floats and one packed 32-bit value, and the conversions
 * between them. Packing scales a channel by 255 and cuts off the fraction, and unpacking divides
 * by 255, so the pair must bring back bytes unchanged. The last test covers the conversion from
 * hue, saturation and lightness.
 */
#include "core/foundation/TColor.h"
#include "core/foundation/TColor32.h"

#include <gtest/gtest.h>

#include <limits>

using OC50::TColor;
using OC50::TColor32;

namespace {

void ExpectColorNear(const TColor& got, const TColor& want) {
    EXPECT_NEAR(got.r, want.r, 1e-6f);
    EXPECT_NEAR(got.g, want.g, 1e-6f);
    EXPECT_NEAR(got.b, want.b, 1e-6f);
    EXPECT_NEAR(got.a, want.a, 1e-6f);
}

TEST(TColor32, PacksAlphaRedGreenBlueFromTheTopByte) {
    const TColor32 c(0x12, 0x34, 0x56, 0x78);  // red, green, blue, alpha
    // The constructor takes alpha last, but alpha lands in the top byte: 0x78, then 0x12, 0x34 and
    // 0x56.
    EXPECT_EQ(c.argb, 0x78123456u);
    EXPECT_EQ(c.GetAlpha(), 0x78);
    EXPECT_EQ(c.GetRed(), 0x12);
    EXPECT_EQ(c.GetGreen(), 0x34);
    EXPECT_EQ(c.GetBlue(), 0x56);
    EXPECT_EQ(TColor32(0xFF00FF80u).argb, 0xFF00FF80u);
    EXPECT_EQ(TColor32().argb, 0u);

    TColor32 d = c;
    d.SetAlpha(0xFF);
    EXPECT_EQ(d.argb, 0xFF123456u);
    d.SetAlpha(0);
    EXPECT_EQ(d.argb, 0x00123456u);
}

TEST(TColor32, FromFloatChannelsTruncatesAndClamps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float channel;
        uint8_t byte;
    };
    // The fraction is cut, not rounded: 0.5 gives 127.5 and so 127, and 0.999 gives 254.745 and so
    // 254. NaN and values out of range need handling before the cast, since converting them to an
    // integer type is undefined in C++.
    const Case cases[] = {
        {0.0f, 0},   {1.0f, 255},     {0.5f, 127},  {0.999f, 254}, {1.0f / 255.0f, 1},
        {-0.5f, 0},  {1.5f, 255},     {nan, 0},     {inf, 255},    {-inf, 0},
        {-0.0f, 0},  {1e-30f, 0},     {254.5f / 255.0f, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel);
        // Each channel in turn, the others at fixed values, so a channel landing in the wrong
        // byte shows too.
        EXPECT_EQ(TColor32(TColor(c.channel, 0, 1, 0)).argb, 0x000000FFu | uint32_t(c.byte) << 16);
        // For a channel of 0.5 this expects 0xFF007F00.
        EXPECT_EQ(TColor32(TColor(0, c.channel, 0, 1)).argb, 0xFF000000u | uint32_t(c.byte) << 8);
        EXPECT_EQ(TColor32(TColor(1, 0, c.channel, 0)).argb, 0x00FF0000u | uint32_t(c.byte));
        EXPECT_EQ(TColor32(TColor(0, 1, 0, c.channel)).argb, 0x0000FF00u | uint32_t(c.byte) << 24);
    }
    const TColor32 orange(TColor(1, 0.5f, 0, 1));
    EXPECT_EQ(orange.GetAlpha(), 255);
    EXPECT_EQ(orange.GetRed(), 255);
    EXPECT_EQ(orange.GetGreen(), 127);
    EXPECT_EQ(orange.GetBlue(), 0);
}

TEST(TColor, FromPackedDividesEachByteBy255AndEveryByteSurvivesTheRoundTrip) {
    ExpectColorNear(TColor(TColor32(255, 0, 0, 128)), TColor(1, 0, 0, 128 / 255.0f));
    for (uint32_t v = 0; v < 256; ++v) {
        const uint8_t b = static_cast<uint8_t>(v);
        // Red and blue rise while green and alpha fall, so each channel passes through all 256
        // values. A quotient that came back slightly under its byte would lose one to the
        // truncation and fail here.
        const TColor32 packed(b, static_cast<uint8_t>(255 - b), b, static_cast<uint8_t>(255 - b));
        EXPECT_EQ(TColor32(TColor(packed)).argb, packed.argb) << v;
    }
}

TEST(TColor, SetAndCompare) {
    TColor c;
    EXPECT_EQ(c, TColor(0, 0, 0, 0));
    // Set takes channels from 0 to 255, so 51 becomes 51 / 255 = 0.2.
    c.Set(255, 51, 0, 255);
    ExpectColorNear(c, TColor(1, 0.2f, 0, 1));
    EXPECT_TRUE(c != TColor(1, 0.2f, 0, 0.5f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TColor n(nan, 0, 0, 0);
    // NaN is unequal to itself, so the comparison has to work on float values and not on their
    // bits.
    EXPECT_FALSE(n == n);
}

TEST(TColor, HslToRgb) {
    struct Case {
        const char* what;
        float h, s, l;
        TColor expected;
    };
    // Hue is a fraction of a full turn, and 0 and 1 both mean red. For pale cyan the spread is (1
    // - |2 * 0.75 - 1|) * 0.5 = 0.25, centred on the lightness 0.75, which gives 0.625 and 0.875.
    // Orange lies halfway between red and yellow, so its green is 0.5.
    const Case cases[] = {
        {"grey", 0.3f, 0, 0.4f, {0.4f, 0.4f, 0.4f, 0.7f}},
        {"black", 0.6f, 1, 0, {0, 0, 0, 0.7f}},
        {"white", 0.6f, 1, 1, {1, 1, 1, 0.7f}},
        {"red", 0, 1, 0.5f, {1, 0, 0, 0.7f}},
        {"red again at hue 1", 1, 1, 0.5f, {1, 0, 0, 0.7f}},
        {"green", 1 / 3.0f, 1, 0.5f, {0, 1, 0, 0.7f}},
        {"blue", 2 / 3.0f, 1, 0.5f, {0, 0, 1, 0.7f}},
        {"yellow", 1 / 6.0f, 1, 0.5f, {1, 1, 0, 0.7f}},
        {"dark red", 0, 1, 0.25f, {0.5f, 0, 0, 0.7f}},
        {"pale cyan", 0.5f, 0.5f, 0.75f, {0.625f, 0.875f, 0.875f, 0.7f}},
        {"orange", 1 / 12.0f, 1, 0.5f, {1, 0.5f, 0, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The alpha of 0.7 takes no part in the conversion and must come through as given, even
        // for grey, black and white.
        const TColor got = OC50::HslToRgb(c.h, c.s, c.l, 0.7f);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f);
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f);
        EXPECT_FLOAT_EQ(got.a, 0.7f);
    }
}

}  // namespace
