// The frame pacer on its own clock: when it starts pacing, how long each paced frame sleeps, what
// a late frame does, and what it logs.
#include "core/engine/TFramePacer.h"
#include "core/foundation/log.h"
#include "core/shell/PlatformFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace OC50;
using PacerClock = TFramePacer::Clock;

class FramePacerTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        StartPlatform();
        FreshPacer();
    }
    // A pacer on the test's clock, whose sleeps move that clock.
    void FreshPacer() {
        pacer = TFramePacer();
        pacer.SetHooks([this] { return now; }, [this](PacerClock::duration d) {
            slept.back() += std::chrono::duration<double, std::milli>(d).count();
            now += d;
        });
    }
    // One frame of `workMs`, then its present; answers what it slept (ms).
    double Frame(double workMs, bool syncWanted, bool refused, int refresh) {
        now += std::chrono::duration_cast<PacerClock::duration>(std::chrono::duration<double, std::milli>(workMs));
        slept.push_back(0.0);
        pacer.AfterPresent(syncWanted, refused, refresh);
        return slept.back();
    }
    int PacedLines() const {
        int count = 0;
        const std::string log = Log();
        for (size_t at = log.find("Frames are paced to "); at != std::string::npos;
             at = log.find("Frames are paced to ", at + 1))
            ++count;
        return count;
    }

    TFramePacer pacer;
    PacerClock::time_point now{};
    std::vector<double> slept;
};

}  // namespace

TEST_F(FramePacerTest, FastPresentsArePacedToTheRefreshOrTo60HzWhenTheDisplayTellsNone) {
    struct Case {
        const char* what;
        double workMs;
        int refresh;
        bool paced;
    };
    const Case cases[] = {
        {"2 ms frames at 60 Hz", 2.0, 60, true},
        {"2 ms frames at 144 Hz", 2.0, 144, true},
        {"frames at the refresh", 1000.0 / 60.0, 60, false},
        {"frames just over 3/4 of the period", 0.76 * 1000.0 / 60.0, 60, false},
        {"2 ms frames, refresh unknown", 2.0, 0, true},
        {"frames at 60 Hz, refresh unknown", 1000.0 / 60.0, 0, false},
        {"2 ms frames, headless on request", 2.0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshPacer();
        for (int f = 1; f <= TFramePacer::kMeasuredPresents + 1; ++f)
            EXPECT_EQ(Frame(c.workMs, true, false, c.refresh), 0.0) << "measuring, frame " << f;
        EXPECT_EQ(pacer.IsPacing(), c.paced);
        const double period = 1000.0 / (c.refresh > 0 ? c.refresh : TFramePacer::kDefaultRefreshRate);
        for (int f = 0; f < 5; ++f)
            EXPECT_NEAR(Frame(c.workMs, true, false, c.refresh), c.paced ? period - c.workMs : 0.0, 0.001);
    }
    EXPECT_EQ(PacedLines(), 3) << "each pacer that paced logs its reason once\n" << Log();
    EXPECT_NE(Log().find("Frames are paced to 60 Hz: presents come faster than 60 Hz on a display that does not tell "
                         "its refresh."),
              std::string::npos)
        << Log();
}

TEST_F(FramePacerTest, ARefusedSyncIsPacedAtOnceAndALateFrameStartsAFreshPeriod) {
    const double period = 1000.0 / TFramePacer::kDefaultRefreshRate;
    EXPECT_EQ(Frame(2.0, true, true, 0), 0.0) << "the first paced frame sets the period's end";
    EXPECT_TRUE(pacer.IsPacing());
    EXPECT_NEAR(Frame(2.0, true, true, 0), period - 2.0, 0.001);
    EXPECT_NEAR(Frame(5.0, true, true, 0), period - 5.0, 0.001);
    // Late by more than a period: no sleep, and no rush to make it up.
    EXPECT_EQ(Frame(3 * period, true, true, 0), 0.0);
    EXPECT_NEAR(Frame(2.0, true, true, 0), period - 2.0, 0.001);
    // Late by less than a period: the next frame keeps the old beat.
    EXPECT_EQ(Frame(period + 4.0, true, true, 0), 0.0);
    EXPECT_NEAR(Frame(2.0, true, true, 0), period - 4.0 - 2.0, 0.001);
    // The sync no longer wanted, or a driver that takes it after all (a new device): no pacing.
    EXPECT_EQ(Frame(2.0, false, true, 0), 0.0);
    EXPECT_FALSE(pacer.IsPacing());
    EXPECT_EQ(Frame(2.0, true, true, 0), 0.0);
    EXPECT_TRUE(pacer.IsPacing());
    EXPECT_EQ(Frame(2.0, true, false, 0), 0.0);
    EXPECT_FALSE(pacer.IsPacing());
    EXPECT_EQ(PacedLines(), 1) << Log();
    EXPECT_NE(Log().find("Frames are paced to 60 Hz: the driver refused to wait for the vertical sync."),
              std::string::npos)
        << Log();
}
