// The frame timers on an injected monotonic clock: frame times and their cap, a clock that stands
// still, jumps back or wraps, nested pauses, the globals' two timers under a game pause, and the
// game generator's uniform numbers and the engine of its shuffles.
#include "game/core/runtime/TGlobals.h"
#include "game/core/runtime/TTimer.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class TimerTest : public testing::Test {
protected:
    void SetUp() override { qzos::SetMonotonicSource([this] { return m_now; }); }
    void TearDown() override { qzos::SetMonotonicSource({}); }

    void Advance(int64_t ms) { m_now = uint64_t(int64_t(m_now) + ms); }

    uint64_t m_now = 1000000;
};

TEST_F(TimerTest, FrameTimesAreTheTimeSinceThePreviousUpdateScaledAndCappedAtATenth) {
    struct Row {
        const char* what;
        uint64_t start;  // the monotonic clock at the timer's construction
        int64_t step;    // ms between the two updates
        float scale;
        float expected;
    };
    const Row rows[] = {
        {"250 ms", 1000, 250, 1.0f, 0.1f},
        {"40 ms", 1000, 40, 1.0f, 0.04f},
        {"100 ms exactly", 1000, 100, 1.0f, 0.1f},
        {"40 ms at half speed", 1000, 40, 0.5f, 0.02f},
        {"a clock that stands still", 1000, 0, 1.0f, 0.0f},
        // The unsigned difference makes a step back the longest frame, which the cap holds.
        {"a clock that jumps back 10 ms", 1000, -10, 1.0f, 0.1f},
        {"a 32-bit clock wrapping inside the step", 0xFFFFFFFFull - 20, 40, 1.0f, 0.04f},
        {"the 64-bit source passing 2^32", (1ull << 32) - 15, 30, 1.0f, 0.03f},
    };
    for (const Row& row : rows) {
        m_now = row.start;
        TTimer timer;
        Advance(1);
        timer.Update(row.scale);
        Advance(row.step);
        timer.Update(row.scale);
        EXPECT_FLOAT_EQ(row.expected, timer.GetDelta()) << row.what;
        EXPECT_FALSE(timer.IsPaused()) << row.what;
    }
}

TEST_F(TimerTest, PausesNestAndThePausedTimeNeverReachesAFrame) {
    TTimer timer;
    timer.Update(1.0f);
    Advance(10);
    timer.SetPaused(true);
    timer.SetPaused(true);
    Advance(200);
    timer.SetPaused(false);
    timer.Update(1.0f);
    EXPECT_TRUE(timer.IsPaused()) << "two pauses and one resume";
    EXPECT_EQ(0.0f, timer.GetDelta());
    // Run while paused: the 10 ms before the pause, then nothing.
    Advance(300);
    timer.Update(1.0f);
    EXPECT_EQ(0.0f, timer.GetDelta());

    Advance(500);
    timer.SetPaused(false);
    EXPECT_FALSE(timer.IsPaused());
    Advance(30);
    timer.Update(1.0f);
    EXPECT_FLOAT_EQ(0.03f, timer.GetDelta()) << "only the running time since the previous update";
    EXPECT_EQ(uint32_t(40), timer.GetClock()->GetTime()) << "the clock ran 10 ms, then 30 ms";

    // Resumes without a pause leave the count at 0; one pause then pauses again.
    for (int i = 0; i < 10; ++i)
        timer.SetPaused(false);
    EXPECT_FALSE(timer.IsPaused());
    timer.SetPaused(true);
    EXPECT_TRUE(timer.IsPaused());
    Advance(50);
    timer.Update(1.0f);
    EXPECT_EQ(0.0f, timer.GetDelta());
}

TEST_F(TimerTest, TheGamePauseStopsOnlyTheGameTimerAndAFixedClockFixesTheGenerator) {
    // Without the game's script the globals bind nothing (logged) and work alike.
    TGlobals::Create();
    TGlobals& globals = *TGlobals::GetInstance();
    EXPECT_EQ(kGamePartNone, globals.GetGamePart());
    EXPECT_FALSE(globals.GetCanShowPanelPause());
    globals.UpdateTimers();
    globals.SetGamePause(true);
    Advance(40);
    globals.UpdateTimers();
    EXPECT_FLOAT_EQ(0.04f, globals.GetUITimer().GetDelta());
    EXPECT_EQ(0.0f, globals.GetGameTimer().GetDelta());
    EXPECT_TRUE(globals.GetGameTimer().IsPaused());
    EXPECT_FALSE(globals.GetUITimer().IsPaused());
    globals.SetGamePause(false);
    Advance(40);
    globals.UpdateTimers();
    EXPECT_FLOAT_EQ(0.04f, globals.GetGameTimer().GetDelta());
    EXPECT_EQ(uint32_t(40), globals.GetGameTimer().GetClock()->GetTime());
    EXPECT_EQ(uint32_t(80), globals.GetUITimer().GetClock()->GetTime());

    // The generator is seeded from the clock the engine reads: a fixed clock fixes the sequence.
    TGlobals::Create();
    const uint32_t first = TGlobals::GetInstance()->GetRandom().NextUInt32();
    TGlobals::Create();
    EXPECT_EQ(first, TGlobals::GetInstance()->GetRandom().NextUInt32());
    TGlobals::Destroy();
}

// A game started again in the same process shuffles as the first one did on the same clock: the
// shuffle engine ends with the game, not with the process.
TEST_F(TimerTest, EachGameShufflesFromItsOwnSeed) {
    const auto shuffled = [] {
        std::vector<int> order{0, 1, 2, 3, 4, 5, 6, 7};
        std::shuffle(order.begin(), order.end(), TGlobals::GetInstance()->GetShuffleEngine());
        std::shuffle(order.begin(), order.end(), TGlobals::GetInstance()->GetShuffleEngine());
        return order;
    };
    TGlobals::Create();
    const std::vector<int> first = shuffled();
    TGlobals::Destroy();
    TGlobals::Create();
    EXPECT_EQ(first, shuffled());
    // A seed given by a test lasts as long as its game.
    TGlobals::GetInstance()->SeedShuffles(5);
    const std::vector<int> seeded = shuffled();
    TGlobals::Destroy();
    TGlobals::Create();
    EXPECT_EQ(first, shuffled());
    TGlobals::GetInstance()->SeedShuffles(5);
    EXPECT_EQ(seeded, shuffled());
    TGlobals::Destroy();
}

// Uniform numbers stay below 1 for every word, where the float the engine's generator gives
// reaches it for the largest ones; a fixed clock gives the same numbers.
TEST_F(TimerTest, UniformNumbersOfTheGameGeneratorStayBelowOne) {
    struct Row {
        uint32_t word;
        double expected;
    };
    const Row rows[] = {
        {0u, 0.0},
        {1u, 0x1p-32},
        {0x80000000u, 0.5},
        {0xFFFFFF80u, 1.0 - 0x1p-25},
        {0xFFFFFFFFu, 1.0 - 0x1p-32},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.expected, TGlobals::UnitFromWord(row.word)) << row.word;
        EXPECT_LT(TGlobals::UnitFromWord(row.word), 1.0) << row.word;
    }
    EXPECT_EQ(1.0f, OC50::UnitFloatFromWord(0xFFFFFFFFu)) << "the float form the game does not use";

    TGlobals::Create();
    OC50::TRandom copy = TGlobals::GetInstance()->GetRandom();
    for (int i = 0; i < 1000; ++i) {
        const double unit = TGlobals::GetInstance()->RandomUnit();
        EXPECT_EQ(TGlobals::UnitFromWord(copy.NextUInt32()), unit);
        ASSERT_TRUE(unit >= 0.0 && unit < 1.0) << unit;
    }
    TGlobals::Destroy();
}

} // namespace
