/*
 * Produces a repeatable stream of 32-bit words from a 624-word state and shapes them into doubles,
 * floats and bounded integers. Seeding fills the state and marks it spent, so the first draw
 * regenerates the whole block; later draws temper one stored word each until the block runs out
 * again. Every draw advances the state without a lock, so an instance used by several threads
 * needs one outside.
 */
#include "core/foundation/TRandom.h"

#include <cmath>
#include <utility>

namespace OC50 {

namespace {
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;
constexpr uint32_t kBuiltInKey[4] = {0xD4C4CF4Bu, 0x3E2019A7u, 0xE6489797u, 0x5746FCB5u};
} // namespace

TRandom::TRandom() {
    mIndex = kN + 1;
    SeedArray(kBuiltInKey, 4);
}

void TRandom::Seed(uint32_t seed) {
    mState[0] = seed;
    for (int i = 1; i < kN; ++i) {
        const uint32_t prev = mState[i - 1];
        mState[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    mIndex = kN;
}

void TRandom::SeedArray(const uint32_t* key, std::size_t count) {
    Seed(19650218u);
    // The published algorithm would read key[0] even for an empty key; there is nothing to mix in.
    if (!key || count == 0) return;
    int i = 1;
    std::size_t j = 0;
    // Takes max(count, 624) rounds so that no key word is left out; with the 4-word built-in key,
    // j cycles through 0 to 3 while i crosses the state.
    for (std::size_t k = count > kN ? count : kN; k; --k) {
        const uint32_t prev = mState[i - 1];
        mState[i] = (mState[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            mState[0] = mState[kN - 1];
            i = 1;
        }
        if (j >= count) j = 0;
    }
    for (int k = kN - 1; k; --k) {
        const uint32_t prev = mState[i - 1];
        mState[i] = (mState[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kN) {
            mState[0] = mState[kN - 1];
            i = 1;
        }
    }
    mState[0] = 0x80000000u;  // the state can never be all zeros
}

void TRandom::Generate() {
    auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
        const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
        return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    };
    int k = 0;
    for (; k < kN - kM; ++k) mState[k] = twist(mState[k], mState[k + 1], mState[k + kM]);
    // kM - kN is -227, so k = 227 reads mState[0], a word already regenerated in this pass; the
    // ascending order is part of the sequence.
    for (; k < kN - 1; ++k) mState[k] = twist(mState[k], mState[k + 1], mState[k + (kM - kN)]);
    mState[kN - 1] = twist(mState[kN - 1], mState[0], mState[kM - 1]);
    mIndex = 0;
}

uint32_t TRandom::NextUInt32() {
    if (mIndex >= kN) Generate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double TRandom::NextDouble() {
    const uint32_t a = NextUInt32() >> 5;
    const uint32_t b = NextUInt32() >> 6;
    // a has 27 bits and b has 26, so a * 2^26 + b is a 53-bit integer; dividing by 2^53 peaks at 1
    // - 2^-53.
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int TRandom::Range(int lo, int hi) {
    // Reversed bounds would answer values outside both ends; the swap keeps the answer between them.
    if (hi < lo) std::swap(lo, hi);
    // In double throughout: hi - lo + 1 overflows int for the widest ranges.
    const double width = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
    // Range(-2, 3) has width 6: a draw of 0.5 gives offset 3 and the answer 1.
    const double offset = std::trunc(NextDouble() * width);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(offset));
}

float TRandom::NextFloat() { return UnitFloatFromWord(NextUInt32()); }

float UnitFloatFromWord(uint32_t word) { return static_cast<float>(static_cast<double>(word) * 0x1p-32); }

} // namespace OC50
