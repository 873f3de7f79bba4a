// Random sequences built by hand over random records, seeded: whatever the sequence, evaluation
// stays inside the value stack and the particle record. The record and the stack live in heap
// arrays of exactly their size, so under ASan any access outside them fails the run; the
// guards around a second copy of each record catch stray writes in every build.
#include "ParticleTestSupport.h"

#include "core/foundation/TRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace OC50;
using particletest::Seq;

namespace {

float RandomValue(std::mt19937& rng) {
    static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.9f, 255.0f, 256.0f, 1e30f, -1e30f,
                                     std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 3.0f, 19.0f, -2.0f};
    if (rng() % 2 == 0) return kSpecial[rng() % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
    return std::uniform_real_distribution<float>(-30.0f, 300.0f)(rng);
}

Seq RandomSequence(std::mt19937& rng) {
    size_t count = 0;
    const TParticleFunctionName* names = GetParticleFunctionNames(&count);
    Seq seq;
    const int length = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < length; ++i) {
        switch (rng() % 8) {
            case 0: seq.Num(RandomValue(rng)); break;
            case 1: seq.Vec(RandomValue(rng), RandomValue(rng)); break;
            case 2: seq.Vec(RandomValue(rng), RandomValue(rng), RandomValue(rng)); break;
            case 3: seq.Vec(RandomValue(rng), RandomValue(rng), RandomValue(rng), RandomValue(rng)); break;
            case 4:
                seq.Member(static_cast<int16_t>(static_cast<int>(rng() % 600) - 300), static_cast<uint16_t>(rng() % 7));
                break;
            default: {
                const TParticleFunctionName& f = names[rng() % count];
                // Mostly near the right count, sometimes far off.
                const uint8_t argc = rng() % 10 == 0 ? static_cast<uint8_t>(rng() % 256) : static_cast<uint8_t>(rng() % 7);
                seq.Fn(f.creator(), argc);
            }
        }
    }
    return seq;
}

}  // namespace

TEST(ParticleProperty, RandomSequencesStayInsideTheStackAndTheRecord) {
    std::mt19937 rng(20261214);
    particletest::Emitter up(TVec2(0, -1));
    particletest::Emitter locus(TVec2(5, 6));
    particletest::Externals externals;
    externals.Add("dUp", &up);
    externals.Add("dLocus", &locus);
    GetParticleRandom().Seed(7);

    TParticleEnvironment env;
    // The stack over heap arrays of exactly its size.
    auto stackFloats = std::make_unique<float[]>(TParticleEnvironment::kStackFloats);
    auto stackSizes = std::make_unique<uint8_t[]>(TParticleEnvironment::kStackSlots);
    int completed = 0, ended = 0;
    for (int round = 0; round < 20000; ++round) {
        // A record of 1 to 40 floats in members of 0 to 5 floats.
        std::vector<uint8_t> sizes;
        uint32_t floats = 0;
        const int members = 1 + static_cast<int>(rng() % 12);
        for (int m = 0; m < members; ++m) {
            sizes.push_back(static_cast<uint8_t>(rng() % 6));
            floats += sizes.back();
        }
        if (floats == 0) floats = 1;
        auto record = std::make_unique<float[]>(floats);
        constexpr uint32_t kGuard = 8;
        std::vector<float> guarded(floats + 2 * kGuard, 1234.5f);
        for (uint32_t i = 0; i < floats; ++i) record[i] = guarded[kGuard + i] = RandomValue(rng);

        std::fill(stackSizes.get(), stackSizes.get() + TParticleEnvironment::kStackSlots, 0);
        env.stack.Attach(stackFloats.get(), stackSizes.get(), TParticleEnvironment::kStackSlots,
                         TParticleEnvironment::kStackFloats);
        env.stack.slotCount = TParticleEnvironment::kStackSlots;
        env.SetMembers(sizes.data(), static_cast<uint32_t>(sizes.size()), floats);
        env.elapsed = rng() % 100;
        env.alive = true;

        const Seq seq = RandomSequence(rng);
        for (int pass = 0; pass < 2; ++pass) {
            env.SetRecord(record.get());
            if (env.Run(seq.entries, &externals)) ++completed;
            else ++ended;
            env.SetRecord(guarded.data() + kGuard);
            env.Run(seq.entries, &externals);
        }
        for (uint32_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(guarded[i], 1234.5f) << "round " << round;
            ASSERT_EQ(guarded[kGuard + floats + i], 1234.5f) << "round " << round;
        }
        // The stack's description never passes its arrays.
        ASSERT_LE(env.stack.slotCount, TParticleEnvironment::kStackSlots);
        for (uint32_t s = 0; s <= TParticleEnvironment::kStackSlots; ++s)
            ASSERT_LE(env.stack.offsets[s], TParticleEnvironment::kStackFloats);
    }
    // Both outcomes were exercised.
    EXPECT_GT(completed, 100);
    EXPECT_GT(ended, 100);
}
