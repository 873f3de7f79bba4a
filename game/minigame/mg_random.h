#pragma once
// The mini-game's own generator for its standard-library shuffles (emitter points, the kinds and
// emitters of a wave). It is seeded from the game's generator when first used, unless a test has
// seeded it first. Main thread only.

#include <cstdint>
#include <random>

std::mt19937& MgShuffleEngine();
// The test seam: the shuffles from here on draw from this seed.
void SeedMgShuffles(uint32_t seed);
