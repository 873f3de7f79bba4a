// Script time bounded per frame: the runs of one frame share one allowance, a run of another
// state inside a run is that run's time in full, and a native's wait is charged at its wall time.
#include "core/windows/TLuaBudget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"
#include "support/HostileScripts.h"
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

// Natives a test binds: a wait off the thread's CPU, and a run of another state.
class Natives : public TLuaBindable {
public:
    explicit Natives(lua_State* L) {
        LuaBindMember(L, "Wait", this, &Natives::Wait);
        LuaBindMember(L, "RunInner", this, &Natives::RunInner);
    }
    void Wait() {
        ++waits;
        const TLuaNativeClock::TWaiting waiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
    }
    // An inner state whose chunk spends its own time inside its own pcall and so ends well.
    void RunInner() {
        ++inner;
        TScript script(nullptr, Limits());
        script.DoLuaString("pcall(function() while true do end end)");
    }
    static constexpr int kWaitMs = 30;
    int waits = 0;
    int inner = 0;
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
    const long limit = TLuaBudget::GetTimeLimit().count();
    {
        const TLuaBudget::TFrame frame;
        const qztest::ThreadTime time;
        // Each run alone keeps to its time; together they are the frame's: what cannot wait
        // shares the headroom past the allowance, then ends at once.
        for (int i = 0; i < 5; ++i) script.DoLuaString("while true do end");
        EXPECT_EQ(5u, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
        EXPECT_LT(time.Ms(), limit + 2 * TLuaBudget::Headroom().count() + 100)
            << "the runs after the first begin with what is left";
        EXPECT_TRUE(TLuaBudget::FrameSpent());
    }
    EXPECT_FALSE(TLuaBudget::FrameSpent());
    // A new frame: a run of ordinary length runs to its end.
    const TLuaBudget::TFrame next;
    script.DoLuaString("gSum = 0 for i = 1, 1e5 do gSum = gSum + 1 end");
    EXPECT_EQ("100000", qztest::EvalLua(script.GetOwnState(), "gSum"));
}

TEST_F(LuaFrameBudgetTest, AnotherStatesRunInsideARunIsItsTimeInFullWithOneLine) {
    const long limit = TLuaBudget::GetTimeLimit().count();
    const qztest::ThreadTime time;
    script.DoLuaString("for i = 1, 1e9 do RunInner() end");
    // Each inner run takes what its outer run has left: the first spends it, and the outer run
    // ends at its next instruction, named by its own line.
    EXPECT_LE(natives.inner, 2);
    EXPECT_LT(time.Ms(), 2 * limit + 300);
    EXPECT_EQ(1u, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
    EXPECT_EQ(1u, LinesSaying(log.Text(), "\"]:1: script ran past its time")) << log.Text();
}

TEST_F(LuaFrameBudgetTest, ANativeThatWaitsIsChargedItsWallTime) {
    const long limit = TLuaBudget::GetTimeLimit().count();
    script.DoLuaString("for i = 1, 1e9 do Wait() end");
    EXPECT_EQ(1u, LinesSaying(log.Text(), qztest::kPastItsTime)) << log.Text();
    // A wait is at least its length on the wall clock, however loaded the machine.
    EXPECT_LE(natives.waits, limit / Natives::kWaitMs + 2);
}
