// Script time bounded per frame: the runs of one frame share one allowance, a run of another
// state inside a run is that run's time in full, and a native's wait is charged at its wall time.
#include "core/windows/TLuaBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/TMutex.h"
#include "core/foundation/TThread.h"
#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"
#include "platform/os/os_clock.h"
#include "support/HostileScripts.h"
#include "support/TempDir.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

size_t LinesSaying(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Runs that end on their time, not their count.
TScriptLimits Limits() {
    TScriptLimits limits;
    limits.budget.instructions = 2000000000;
    limits.budget.grace = 100000;
    return limits;
}

// A thread that only waits: joining it blocks the caller for that long.
class Sleeper : public TThread {
public:
    explicit Sleeper(int ms) : mMs(ms) {}
    ~Sleeper() override { Join(); }
    void Run(const std::atomic<bool>*) override { std::this_thread::sleep_for(std::chrono::milliseconds(mMs)); }

private:
    int mMs;
};

// Natives a test binds: a wait off the thread's CPU, and a run of another state.
class Natives : public TLuaBindable {
public:
    explicit Natives(lua_State* L) {
        LuaBindMember(L, "Wait", this, &Natives::Wait);
        LuaBindMember(L, "RunInner", this, &Natives::RunInner);
        LuaBindMember(L, "JoinThread", this, &Natives::JoinThread);
        LuaBindMember(L, "TakeHeldLock", this, &Natives::TakeHeldLock);
    }
    // Waits of the engine's own, with nothing said of them to the clock: a thread's end, and a
    // lock another thread holds.
    void JoinThread() {
        ++waits;
        Sleeper sleeper(kShortWaitMs);
        sleeper.Start(0);
        sleeper.Join();
    }
    void TakeHeldLock() {
        ++waits;
        TMutex mutex;
        std::atomic<bool> held{false};
        std::thread holder([&] {
            mutex.Lock();
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kShortWaitMs));
            mutex.Unlock();
        });
        while (!held) std::this_thread::yield();
        mutex.Lock();
        mutex.Unlock();
        holder.join();
    }
    void Wait() {
        ++waits;
        if (!statsBefore.empty()) qzos::SetSchedulerStatsFile(statsBefore);
        const TLuaNativeClock::TWaiting waiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
        if (!statsAfter.empty()) qzos::SetSchedulerStatsFile(statsAfter);
    }
    // An inner state whose chunk spends its own time inside its own pcall and so ends well.
    void RunInner() {
        ++inner;
        TScript script(nullptr, Limits());
        script.DoLuaString("pcall(function() while true do end end)");
    }
    static constexpr int kWaitMs = 30;
    // Shorter than the share of a call that is the script's (a tenth of the 200 ms), so each
    // wait counts in full; a longer one would count as that share, as one long load does.
    static constexpr int kShortWaitMs = 15;
    int waits = 0;
    int inner = 0;
    // Where the scheduler's figures are read at the start and at the end of each Wait.
    std::string statsBefore;
    std::string statsAfter;
};

class LuaFrameBudgetTest : public ::testing::Test {
protected:
    qztest::LogCapture log;
    const qztest::HostileScript row{"", qztest::kPastItsTime, 200};
    const qztest::ScopedScriptTimeLimit timeLimit{row};
    TScript script{nullptr, Limits()};
    Natives natives{script.GetOwnState()};
};

} // namespace

TEST_F(LuaFrameBudgetTest, TheRunsOfAFrameShareOneAllowanceAndTheNextFrameHasItsOwn) {
    {
        const TLuaBudget::TFrame frame;
        // Each run alone keeps to its time; together they are the frame's: what cannot wait
        // shares the headroom past the allowance, then ends at once. Each run counts its loop's
        // turns, which the share of the time it began with bounds however fast the build runs
        // (bench/script_time_bench measures the frame's time).
        std::vector<double> turns;
        for (int i = 0; i < 5; ++i) {
            script.DoLuaString("gTurns = 0 while true do gTurns = gTurns + 1 end");
            turns.push_back(std::stod(qztest::EvalLua(script.GetOwnState(), "gTurns")));
        }
        EXPECT_EQ(5u, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
        EXPECT_LT(turns[1], turns[0] / 2) << "the second run begins with the headroom, a quarter of the limit";
        for (int i = 2; i < 5; ++i)
            EXPECT_LT(turns[i], turns[0] / 10) << "run " << i + 1 << " begins with nothing left and ends at once";
        EXPECT_TRUE(TLuaBudget::FrameSpent());
    }
    EXPECT_FALSE(TLuaBudget::FrameSpent());
    // A new frame: a run of ordinary length runs to its end.
    const TLuaBudget::TFrame next;
    script.DoLuaString("gSum = 0 for i = 1, 1e5 do gSum = gSum + 1 end");
    EXPECT_EQ("100000", qztest::EvalLua(script.GetOwnState(), "gSum"));
}

TEST_F(LuaFrameBudgetTest, AnotherStatesRunInsideARunIsItsTimeInFullWithOneLine) {
    script.DoLuaString("for i = 1, 1e9 do RunInner() end");
    // Each inner run takes what its outer run has left: the first spends it, and the outer run
    // ends at its next instruction, named by its own line (bench/script_time_bench measures the
    // time it took).
    EXPECT_LE(natives.inner, 2);
    EXPECT_EQ(1u, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
    EXPECT_EQ(1u, LinesSaying(log.Text(), "\"]:1: script ran past its time")) << log.Text();
}

// Natives that wait for another thread through the engine's own waits: a loop of them is
// charged its waits, as a loop of work is, and ends on its time with one line.
TEST_F(LuaFrameBudgetTest, ALoopOfNativesThatWaitForAnotherThreadEndsOnItsTime) {
    const long limit = TLuaBudget::GetTimeLimit().count();
    for (const char* native : {"JoinThread", "TakeHeldLock"}) {
        SCOPED_TRACE(native);
        natives.waits = 0;
        const size_t before = LinesSaying(log.Text(), qztest::kPastItsTime);
        script.DoLuaString((std::string("for i = 1, 1e9 do ") + native + "() end").c_str());
        EXPECT_EQ(before + 1, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
        // Charged, a wait counts about its length: some ten fit in the time. A loaded machine
        // may run the holder's sleep out before the loop reaches the lock, so a wait may count
        // less; uncharged, each costs only the thread's start and the loop runs on for
        // thousands of them.
        EXPECT_LE(natives.waits, 4 * (limit / Natives::kShortWaitMs) + 2);
        EXPECT_GE(natives.waits, 1);
    }
}

TEST_F(LuaFrameBudgetTest, ANativeThatWaitsIsChargedItsWallTime) {
    const long limit = TLuaBudget::GetTimeLimit().count();
    script.DoLuaString("for i = 1, 1e9 do Wait() end");
    EXPECT_EQ(1u, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
    // A wait is at least its length on the wall clock, however loaded the machine.
    EXPECT_LE(natives.waits, limit / Natives::kWaitMs + 2);
}

// A wait whose scheduler figures cannot be read at one end is charged its wall time, as where the
// system says nothing at all: not the thread's whole history at once, nor nothing. Read at both
// ends, the time they show the thread stood ready to run is not charged.
TEST_F(LuaFrameBudgetTest, AWaitWhoseReadyTimeIsUnreadAtOneEndIsChargedItsWallTime) {
    const long limit = TLuaBudget::GetTimeLimit().count();
    const qztest::TempDir folder("qzstats");
    // A thread that has stood ready to run for 1,000 s in its life, and an hour more.
    const std::string figures = folder.File("figures");
    ASSERT_TRUE(qztest::WriteFile(figures, "2000000000000 1000000000000 31337\n"));
    const std::string anHourOn = folder.File("an-hour-on");
    ASSERT_TRUE(qztest::WriteFile(anHourOn, "2000000000000 4600000000000 31338\n"));
    const std::string empty = folder.File("empty");
    ASSERT_TRUE(qztest::WriteFile(empty, ""));
    const std::string words = folder.File("words");
    ASSERT_TRUE(qztest::WriteFile(words, "no figures here\n"));
    const std::string cpuOnly = folder.File("cpu-only");
    ASSERT_TRUE(qztest::WriteFile(cpuOnly, "2000000000000\n"));
    const std::string missing = folder.File("missing");
    struct Restore {
        ~Restore() { qzos::SetSchedulerStatsFile(std::string()); }
    } restore;
    struct Row {
        const char* what;
        std::string before, after;
        bool charged;
    };
    // Long enough that a loop charged nothing runs past where a charged one ends.
    constexpr int kLoop = 12;
    ASSERT_LT(limit / Natives::kWaitMs + 2, kLoop);
    for (const Row& row : {Row{"figures, then no file", figures, missing, true},
                           Row{"no file, then figures", missing, figures, true},
                           Row{"figures, then an empty file", figures, empty, true},
                           Row{"words, then figures", words, figures, true},
                           Row{"figures, then the CPU time alone", figures, cpuOnly, true},
                           Row{"figures an hour apart", figures, anHourOn, false}}) {
        SCOPED_TRACE(row.what);
        natives.waits = 0;
        natives.statsBefore = row.before;
        natives.statsAfter = row.after;
        const size_t before = LinesSaying(log.Text(), qztest::kPastItsTime);
        script.DoLuaString(("for i = 1, " + std::to_string(kLoop) + " do Wait() end").c_str());
        if (row.charged) {
            EXPECT_EQ(before + 1, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
            // Charged the history, the loop ends at its first wait; charged nothing, it runs on.
            EXPECT_GE(natives.waits, 2);
            EXPECT_LE(natives.waits, limit / Natives::kWaitMs + 2);
        } else {
            EXPECT_EQ(before, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
            EXPECT_EQ(kLoop, natives.waits);
        }
    }
}
