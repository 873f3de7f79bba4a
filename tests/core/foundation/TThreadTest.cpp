#include "core/foundation/TThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

using namespace OC50;

namespace {

// Spins until asked to stop and records what it saw.
class SpinThread : public TThread {
public:
    ~SpinThread() override { Join(); }

    void RequestStop() override {
        ++stopRequests;
        TThread::RequestStop();
    }

    std::atomic<int> stopRequests{0};
    std::atomic<int> runs{0};
    std::atomic<int> index{-1};
    std::atomic<bool> sawStopAtStart{true};

protected:
    void Run(const std::atomic<bool>* stopFlag) override {
        index = GetThreadIndex();
        sawStopAtStart = stopFlag->load();
        ++runs;
        while (!stopFlag->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// Ends by itself without looking at the flag.
class OneShotThread : public TThread {
public:
    ~OneShotThread() override { Join(); }
    std::atomic<bool> done{false};

protected:
    void Run(const std::atomic<bool>*) override { done = true; }
};

int IndexOnNewThread() {
    int index = -1;
    std::thread([&] { index = GetThreadIndex(); }).join();
    return index;
}

} // namespace

TEST(ThreadIndex, ForeignThreadsGetTheirOwnIndexLazily) {
    const int mine = GetThreadIndex();
    EXPECT_EQ(mine, GetThreadIndex()); // stable once given

    const int a = IndexOnNewThread();
    const int b = IndexOnNewThread();
    // Neither passes for this thread (nor for each other), and the counter only grows.
    EXPECT_NE(a, mine);
    EXPECT_NE(b, mine);
    EXPECT_GT(b, a);
    EXPECT_GT(a, 0);
}

TEST(ThreadIndex, AssignTakesTheNextIndexOncePerThread) {
    int first = -1, again = -1, readBack = -1, second = -1;
    std::thread([&] {
        first = AssignThreadIndex();
        again = AssignThreadIndex();
        readBack = GetThreadIndex();
    }).join();
    std::thread([&] {
        const int lazy = GetThreadIndex();
        second = AssignThreadIndex();
        EXPECT_EQ(second, lazy);
    }).join();
    EXPECT_EQ(again, first);
    EXPECT_EQ(readBack, first);
    EXPECT_GT(second, first);
}

TEST(TThread, RunsWithItsOwnIndexAndStopsOnJoin) {
    SpinThread thread;
    EXPECT_FALSE(thread.IsStopRequested());
    thread.Start(0);
    while (thread.runs.load() == 0) std::this_thread::yield();
    EXPECT_NE(thread.index.load(), GetThreadIndex());
    EXPECT_FALSE(thread.sawStopAtStart.load());

    thread.Join();
    // Join goes through the derived stop request and leaves the flag clear for a new start.
    EXPECT_EQ(thread.stopRequests.load(), 1);
    EXPECT_FALSE(thread.IsStopRequested());
}

TEST(TThread, StartsAgainAfterJoinWithTheFlagClear) {
    SpinThread thread;
    std::set<int> indexes;
    for (int round = 1; round <= 3; ++round) {
        thread.Start(round == 2 ? -1 : 0);
        while (thread.runs.load() < round) std::this_thread::yield();
        EXPECT_FALSE(thread.sawStopAtStart.load()) << "round " << round;
        indexes.insert(thread.index.load());
        thread.Join();
    }
    EXPECT_EQ(indexes.size(), 3u); // each run is a new thread with a new index
}

TEST(TThread, JoinWithoutAStartOrAfterTheEndReturns) {
    OneShotThread never;
    never.Join();
    EXPECT_FALSE(never.IsStopRequested());

    OneShotThread ended;
    ended.Start(-2); // idle priority: best effort, must still run
    while (!ended.done.load()) std::this_thread::yield();
    ended.Join();
    // A finished run may be followed by a new one without a Join in between.
    ended.done = false;
    ended.Start(1);
    ended.Join();
    EXPECT_TRUE(ended.done.load());
}

TEST(TThread, StartWhileRunningKeepsTheOneThread) {
    SpinThread thread;
    thread.Start(0);
    while (thread.runs.load() == 0) std::this_thread::yield();
    thread.Start(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    thread.Join();
    EXPECT_EQ(thread.runs.load(), 1);
}
