/*
 * Checks a Mersenne Twister generator against fixed output words, against std::mt19937 and against
 * itself. Most tests seed two generators alike, draw through the method under test on one and raw
 * words or doubles on the other, then redo the mapping by hand. This pins down both the values and
 * how many words each draw uses up, so a change in either breaks the reproducible sequence and
 * fails here.
 */
#include "core/foundation/TRandom.h"

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using OC50::TRandom;

namespace {

std::vector<uint32_t> Words(TRandom& r, size_t n) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(r.NextUInt32());
    return out;
}

TEST(TRandomTest, SeedMatchesReferenceSequence) {
    TRandom r;
    r.Seed(5489);
    EXPECT_EQ(Words(r, 5), (std::vector<uint32_t>{3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u}));

    // The standard library's mt19937 is an independent implementation of the same generator;
    // 2000 words cross several 624-word blocks.
    for (uint32_t seed : {0u, 1u, 5489u, 19650218u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        TRandom mine;
        mine.Seed(seed);
        std::mt19937 theirs(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(mine.NextUInt32(), theirs()) << "word " << i;
    }

    r.Seed(5489);
    uint32_t w = 0;
    for (int i = 0; i < 10000; ++i) w = r.NextUInt32();
    // The C++ standard requires this same 10000th word of a default-constructed mt19937, whose
    // seed is 5489.
    EXPECT_EQ(w, 4123659995u);
}

TEST(TRandomTest, SeedArrayMatchesReferenceSequence) {
    struct Case {
        const char* what;
        std::vector<uint32_t> key;
        std::vector<uint32_t> first;
        uint32_t word1000;
    };
    std::vector<uint32_t> longKey;  // longer than the state: the other arm of the mixing loop
    // Unsigned arithmetic wraps modulo 2^32, so the key is the same on every platform: it begins
    // 1, 2654435762.
    for (uint32_t i = 0; i < 700; ++i) longKey.push_back(i * 2654435761u + 1u);
    const Case cases[] = {
        {"published test key", {0x123, 0x234, 0x345, 0x456},
         {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u}, 3460025646u},
        {"built-in key", {0xD4C4CF4B, 0x3E2019A7, 0xE6489797, 0x5746FCB5},
         {3734551226u, 2527198112u, 2434004870u, 2988870278u, 16261114u}, 2796298180u},
        {"700-word key", longKey, {285450211u, 2611730637u, 1291409470u}, 2774117369u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRandom r;
        r.Seed(1);  // earlier state must not matter
        r.SeedArray(c.key.data(), c.key.size());
        EXPECT_EQ(Words(r, c.first.size()), c.first);
        // Draws up to the 1000th word in total: after the five words compared above, 995 more are
        // taken and the last one is checked.
        std::vector<uint32_t> rest = Words(r, 1000 - c.first.size());
        EXPECT_EQ(rest.back(), c.word1000);
    }
}

TEST(TRandomTest, ConstructorUsesBuiltInKey) {
    TRandom fresh;
    const uint32_t key[] = {0xD4C4CF4B, 0x3E2019A7, 0xE6489797, 0x5746FCB5};
    TRandom seeded;
    // Puts the generator into a different state first, so equality shows that the array seeding
    // replaces whatever was there.
    seeded.Seed(77);
    seeded.SeedArray(key, 4);
    EXPECT_EQ(Words(fresh, 1300), Words(seeded, 1300));
}

TEST(TRandomTest, EmptyKeyIsTheCommonStartingPoint) {
    TRandom base;
    base.Seed(19650218u);
    const std::vector<uint32_t> expected = Words(base, 700);

    std::vector<uint32_t> none;
    TRandom a;
    a.SeedArray(nullptr, 0);
    TRandom b;
    // An empty vector's data() may or may not be null, so both calls together show that only the
    // length of zero matters.
    b.SeedArray(none.data(), 0);
    EXPECT_EQ(Words(a, 700), expected);
    EXPECT_EQ(Words(b, 700), expected);
}

TEST(TRandomTest, NextDoubleIsFiftyThreeBitsFromTwoWords) {
    // The published res53 values for the built-in key.
    TRandom r;
    EXPECT_EQ(r.NextDouble(), 0.869517964038321);
    EXPECT_EQ(r.NextDouble(), 0.5667109243266328);

    // Two words per draw, the first giving the high 27 bits.
    TRandom d;
    TRandom w;
    for (int i = 0; i < 1000; ++i) {
        const double x = d.NextDouble();
        // Dropping 5 bits leaves 27 and dropping 6 leaves 26. The formula shifts the first part up
        // by 2^26, adds the second and divides by 2^53, so the largest result is (2^53 - 1) /
        // 2^53, just below 1.
        const uint32_t a = w.NextUInt32() >> 5;
        const uint32_t b = w.NextUInt32() >> 6;
        ASSERT_EQ(x, (static_cast<double>(a) * 67108864.0 + b) / 9007199254740992.0);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
}

TEST(TRandomTest, RangeIncludesBothEnds) {
    TRandom r;
    r.Seed(2024);
    TRandom shadow;
    shadow.Seed(2024);
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(-3, 7);
        // Eleven values lie in -3..7, so one double is scaled by 11, truncated and added to the
        // low end: 0.5 gives 5.5, then 5, then 2. The shadow generator stays in step only if each
        // call uses exactly one double.
        ASSERT_EQ(v, -3 + static_cast<int>(std::trunc(shadow.NextDouble() * 11.0)));
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 7);
    }

    for (int lo : {0, -5, 123456, INT_MIN, INT_MAX}) EXPECT_EQ(r.Range(lo, lo), lo);

    int ones = 0;
    for (int i = 0; i < 10000; ++i) {
        const int v = r.Range(0, 1);
        ASSERT_TRUE(v == 0 || v == 1);
        ones += v;
    }
    // For a fair coin the standard deviation over 10000 draws is 50, so the tolerance is six of
    // them, and the fixed seed makes the result repeatable.
    EXPECT_NEAR(ones, 5000, 300);
}

TEST(TRandomTest, RangeStaysInsideOddBounds) {
    // Inverted bounds (including the zero-width hi = lo - 1) draw between them, and the full int
    // range does not overflow.
    struct Case {
        int lo, hi, min, max;
    };
    const Case cases[] = {
        {10, 5, 5, 10},
        {8, 7, 7, 8},
        {INT_MIN, INT_MAX, INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        TRandom r;
        bool sawMin = false, sawMax = false, sawNegative = false, sawPositive = false;
        for (int i = 0; i < 4000; ++i) {
            const int v = r.Range(c.lo, c.hi);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            sawMin |= v == c.min;
            sawMax |= v == c.max;
            sawNegative |= v < 0;
            sawPositive |= v > 0;
        }
        // Widened first because INT_MAX - INT_MIN does not fit an int. A narrow range must show
        // both of its ends within 4000 draws; in the full range a particular end is too rare to
        // expect, so both signs are asked for instead.
        if (static_cast<long long>(c.max) - c.min < 100) {
            EXPECT_TRUE(sawMin && sawMax);
        } else {
            EXPECT_TRUE(sawNegative && sawPositive);
        }
    }
    // A swapped range draws the same as the ordered one.
    TRandom a, b;
    // Both generators start from the built-in key, so equal values show that swapping the bounds
    // changes neither the mapping nor the number of words used.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Range(9, -9), b.Range(-9, 9));
}

} // namespace

TEST(TRandomTest, NextFloatIsOneWordMappedOnce) {
    // One word per draw, the same mapping as the platform's float (1.0 from the top words).
    TRandom f;
    TRandom w;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(f.NextFloat(), OC50::UnitFloatFromWord(w.NextUInt32()));
    // The next raw words agree only if the 1000 float draws used up one word each.
    EXPECT_EQ(f.NextUInt32(), w.NextUInt32());
}
