/*
 * Checks that a counting semaphore lets one Acquire through for each Release, first on a single
 * thread and then with four threads competing for it. Atomics record how far the waiting threads
 * got, and short sleeps give a wrong wake-up time to show itself.
 */
#include "core/foundation/TQzSemaphore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace OC50;

TEST(TQzSemaphore, TakesOneCountPerReleaseAndBlocksWhenEmpty) {
    TQzSemaphore semaphore;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Release());
    for (int i = 0; i < 3; ++i) semaphore.Acquire(); // none of these waits

    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        semaphore.Acquire();
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load());
    semaphore.Release();
    waiter.join();
    EXPECT_TRUE(acquired.load());
}

TEST(TQzSemaphore, WakesOneWaiterPerRelease) {
    TQzSemaphore semaphore;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            semaphore.Acquire();
            ++woken;
        });
    }
    semaphore.Release();
    semaphore.Release();
    while (woken.load() < 2) std::this_thread::yield();
    // Gives a third waiter time to slip through; without the pause the count could read 2 merely
    // because the check came early.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(woken.load(), 2);
    semaphore.Release();
    semaphore.Release();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(woken.load(), 4);
}
