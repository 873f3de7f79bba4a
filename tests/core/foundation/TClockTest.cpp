/*
 * Tests a clock that counts milliseconds only while it runs, against a platform time moved by
 * hand. The fixture installs a time source that returns its own counter, so Advance is the only
 * way time passes and the expected values are exact. A clock starts paused, and each test resumes
 * it before time can count.
 */
#include "core/foundation/TClock.h"

#include <gtest/gtest.h>

#include "platform/os/os_clock.h"

using OC50::TClock;

namespace {

// Drives the platform's milliseconds by hand.
class TClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzos::SetMonotonicSource([this] { return mNow; });
    }
    // The source captures the fixture, so it has to be taken out before the fixture is destroyed.
    void TearDown() override { qzos::SetMonotonicSource(nullptr); }
    void Advance(uint64_t ms) { mNow += ms; }

    // The start is not zero, so a clock that returned the platform time itself would fail the
    // first checks.
    uint64_t mNow = 7000;
};

TEST_F(TClockTest, ReadsZeroUntilFirstResumeThenCountsFromZero) {
    auto clock = TClock::Create();
    Advance(5000);
    EXPECT_EQ(clock->GetTime(), 0u);
    EXPECT_TRUE(clock->Pause()) << "a new clock is paused";

    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 0u) << "the wait before the first resume must not count";
    Advance(250);
    EXPECT_EQ(clock->GetTime(), 250u);
}

TEST_F(TClockTest, PauseFreezesTimeAndResumeContinuesFromIt) {
    auto clock = TClock::Create();
    clock->Resume();
    Advance(500);
    EXPECT_FALSE(clock->Pause());
    EXPECT_TRUE(clock->Pause()) << "second pause reports the clock was already paused";
    Advance(2000);
    EXPECT_EQ(clock->GetTime(), 500u);

    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 500u);
    Advance(100);
    clock->Resume();  // running: no effect
    EXPECT_EQ(clock->GetTime(), 600u);

    // A second pause/resume cycle adds to the first.
    clock->Pause();
    Advance(3000);
    clock->Resume();
    Advance(40);
    // The running stretches add up, 500 + 100 + 40, and the pauses of 2000 and 3000 add nothing.
    EXPECT_EQ(clock->GetTime(), 640u);
}

TEST_F(TClockTest, ResetAndSetTime) {
    auto clock = TClock::Create();
    clock->Resume();
    Advance(900);
    clock->Reset();
    EXPECT_EQ(clock->GetTime(), 0u);
    EXPECT_TRUE(clock->Pause()) << "reset leaves the clock paused";
    Advance(400);
    clock->Resume();  // started before: continues from the reset time, not from a fresh start
    Advance(30);
    // Only the last 30 count; the 400 passed while the reset clock was paused.
    EXPECT_EQ(clock->GetTime(), 30u);

    clock->SetTime(10000);
    Advance(5);
    EXPECT_EQ(clock->GetTime(), 10005u) << "set while running keeps running";

    clock->Pause();
    clock->SetTime(200);
    Advance(50);
    EXPECT_EQ(clock->GetTime(), 200u) << "set while paused stays paused";
    clock->Resume();
    Advance(50);
    EXPECT_EQ(clock->GetTime(), 250u);
}

TEST_F(TClockTest, CountsAcrossThePlatformMillisecondWrap) {
    // Adding 0x200 takes the low 32 bits from 0xFFFFFF00 to 0x100. The elapsed time must still
    // come out as 0x200 and carry on to 0x201 after a pause.
    mNow = 0xFFFFFF00ull;
    auto clock = TClock::Create();
    clock->Resume();
    Advance(0x200);  // the low 32 bits of the platform time wrap here
    EXPECT_EQ(clock->GetTime(), 0x200u);
    clock->Pause();
    Advance(1000);
    clock->Resume();
    Advance(1);
    EXPECT_EQ(clock->GetTime(), 0x201u);
}

TEST_F(TClockTest, TypeProtocol) {
    auto clock = TClock::Create();
    EXPECT_STREQ(clock->GetClassName(), "TClock");
    EXPECT_TRUE(clock->IsKindOf(TClock::ClassId()));
    EXPECT_TRUE(clock->IsA(TClock::ClassId()));
    // A class id is the address of the ClassId function itself. The address of Create therefore
    // serves as an id that differs from it.
    EXPECT_EQ(TClock::ClassId(), reinterpret_cast<OC50::TClassId>(&TClock::ClassId));
    auto other = reinterpret_cast<OC50::TClassId>(&TClock::Create);
    EXPECT_FALSE(clock->IsKindOf(other));
    EXPECT_FALSE(clock->IsA(other));
    EXPECT_EQ(clock->shared_from_this(), clock);
}

} // namespace
