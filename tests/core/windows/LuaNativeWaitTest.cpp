// A native's wait (a movie's start waiting for its player's threads and the display) is charged to
// the script at its wall time; the time a busy machine kept the thread from running meanwhile is
// nobody's wait and is not charged: a movie's start on a loaded machine does not end the dialog
// script that started it.
#include "core/windows/TLuaBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"
#include "platform/os/os_clock.h"
#include "support/HostileScripts.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

// The calling thread pinned to one of its CPUs, with a thread that spins there too: the scheduler
// shares that CPU between them, so the calling thread stands ready to run while the other runs.
class SharedCpu {
public:
    SharedCpu() {
        if (sched_getaffinity(0, sizeof mSaved, &mSaved) != 0) return;
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &mSaved)) ++cpu;
        if (cpu == CPU_SETSIZE) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) return;
        mPinned = true;
        mSpinner = std::thread([this, one] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            while (!mStop.load(std::memory_order_relaxed)) {
            }
        });
    }
    ~SharedCpu() {
        mStop = true;
        if (mSpinner.joinable()) mSpinner.join();
        if (mPinned) sched_setaffinity(0, sizeof mSaved, &mSaved);
    }
    SharedCpu(const SharedCpu&) = delete;
    SharedCpu& operator=(const SharedCpu&) = delete;

    bool Pinned() const { return mPinned; }

private:
    cpu_set_t mSaved{};
    bool mPinned = false;
    std::atomic<bool> mStop{false};
    std::thread mSpinner;
};

// A native that waits as a movie's start does, and meanwhile works on a CPU another thread keeps
// busy until it has stood ready to run for twice the script's time limit.
class MovieStartNatives : public TLuaBindable {
public:
    explicit MovieStartNatives(lua_State* L) {
        LuaBindMember(L, "StartOnABusyMachine", this, &MovieStartNatives::StartOnABusyMachine);
    }
    void StartOnABusyMachine() {
        const TLuaNativeClock::TWaiting waiting;
        const std::chrono::nanoseconds from = qzos::ThreadReadyWaitTime().value();
        while (qzos::ThreadReadyWaitTime().value() - from < 2 * TLuaBudget::GetTimeLimit()) {
        }
        ++calls;
    }
    int calls = 0;
};

} // namespace

TEST(LuaNativeWaitTest, TheTimeABusyMachineKeptTheThreadFromRunningIsNotTheScripts) {
    if (!std::ifstream("/proc/thread-self/schedstat"))
        GTEST_SKIP() << "the system does not say how long a thread stood ready to run";
    const SharedCpu shared;
    if (!shared.Pinned()) GTEST_SKIP() << "the thread cannot be kept to one CPU";
    qztest::LogCapture log;
    const qztest::HostileScript row{"", qztest::kPastItsTime, 200};
    const qztest::ScopedScriptTimeLimit timeLimit{row};
    TScriptLimits limits;
    limits.budget.instructions = 2000000000;
    limits.budget.grace = 100000;
    TScript script{nullptr, limits};
    MovieStartNatives natives{script.GetOwnState()};
    // Lua after the start: the budget looks at the run's time again.
    script.DoLuaString("StartOnABusyMachine() for i = 1, 1e4 do gStarted = tostring(true) end");
    EXPECT_EQ(1, natives.calls);
    EXPECT_EQ("true", qztest::EvalLua(script.GetOwnState(), "gStarted")) << log.Text();
    EXPECT_FALSE(log.Contains(qztest::kPastItsTime)) << log.Text();
}
