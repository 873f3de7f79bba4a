#pragma once
#include <cstddef>
#include <cstdint>

namespace OC50 {

// The MT19937 Mersenne Twister, word for word as its authors published it, so that a seed always
// gives the same sequence.
class TRandom {
public:
    // Seeded with a built-in key; reseed for a sequence of your own.
    TRandom();

    void Seed(uint32_t seed);
    // An empty key (null or count 0) leaves the generator as after Seed(19650218), the starting
    // point of every key.
    void SeedArray(const uint32_t* key, std::size_t count);

    uint32_t NextUInt32();
    // 53 random bits in [0, 1), from two words.
    double NextDouble();
    // An integer from lo to hi, both included; an inverted range is taken as its swap.
    int Range(int lo, int hi);
    // The next word as a float in [0, 1] (UnitFloatFromWord): 1.0 can come out.
    float NextFloat();

private:
    static constexpr int kN = 624;
    static constexpr int kM = 397;

    void Generate();

    uint32_t mState[kN] = {};
    int mIndex = kN + 1;
};

// A word as a float in [0, 1]: the word times 2^-32, rounded once to the nearest float, so the
// 128 largest words give exactly 1.
float UnitFloatFromWord(uint32_t word);

} // namespace OC50
