/*
 * Exercises the recursive mutex, its scoped lock and the releaser that gives up a thread's holds
 * for a while. Since the owning thread can lock again at will, exclusion has to be observed from a
 * second thread: some tests probe through a short-lived thread, others park a holder thread behind
 * two atomic flags. With a holder the order is fixed: wait until it reports the lock, check, set
 * release, then join.
 */
#include "core/foundation/TMutex.h"
#include "core/foundation/TThread.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

using namespace OC50;

namespace {

// Whether another thread can take the lock within the time-out (it lets go at once).
bool OtherThreadCanLock(TMutex& mutex, int timeoutMs) {
    // A plain bool is enough, because join makes the thread's write visible before the read. The
    // attempt needs a thread of its own: on the calling thread a recursive lock would succeed even
    // while held.
    bool taken = false;
    std::thread([&] {
        taken = mutex.Lock(timeoutMs);
        if (taken) mutex.Unlock();
    }).join();
    return taken;
}

} // namespace

TEST(TMutex, IsRecursiveAndRecordsOwnerAndCount) {
    TMutex mutex;
    EXPECT_EQ(mutex.GetLockCount(), 0);

    ASSERT_TRUE(mutex.Lock());
    // A time-out of 0 succeeds here, as the thread already owns the mutex and has nothing to wait
    // for.
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_EQ(mutex.GetLockCount(), 2);
    EXPECT_EQ(mutex.GetOwnerThreadIndex(), GetThreadIndex());
    EXPECT_EQ(mutex.GetHoldsOfCurrentThread(), 2);

    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 1);
    EXPECT_FALSE(OtherThreadCanLock(mutex, 30)); // still held once

    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 0);
    // A recorded owner therefore does not mean that the mutex is held; the counts tell that.
    EXPECT_EQ(mutex.GetOwnerThreadIndex(), GetThreadIndex()); // the owner stays recorded
    EXPECT_EQ(mutex.GetHoldsOfCurrentThread(), 0);
    EXPECT_TRUE(OtherThreadCanLock(mutex, 1000));
}

TEST(TMutex, UnlockWithoutAHoldChangesNothing) {
    TMutex mutex;
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 0);

    // Held by another thread: this thread's unlock must not release it.
    std::atomic<bool> held{false}, release{false};
    // The holder keeps the mutex until release is set, so the checks below run against a lock that
    // is really held. Release has to be set before join, which would otherwise wait for a thread
    // that cannot end.
    std::thread holder([&] {
        mutex.Lock();
        held = true;
        while (!release.load()) std::this_thread::yield();
        mutex.Unlock();
    });
    while (!held.load()) std::this_thread::yield();
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 1);
    EXPECT_EQ(mutex.GetHoldsOfCurrentThread(), 0);
    // Had the stray unlock let go of the holder's lock, this attempt would succeed.
    EXPECT_FALSE(mutex.Lock(20));
    release = true;
    holder.join();
    EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(TMutexLock, FailedLockDoesNotUnlockAtItsEnd) {
    TMutex mutex;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        TMutexLock lock(&mutex);
        held = true;
        while (!release.load()) std::this_thread::yield();
    });
    while (!held.load()) std::this_thread::yield();
    {
        // The inner scope makes the destructor run while the holder still has the mutex, so a
        // wrong unlock would show in the count below.
        TMutexLock attempt(&mutex, 20);
        EXPECT_FALSE(attempt.IsLocked());
    }
    EXPECT_EQ(mutex.GetLockCount(), 1);
    EXPECT_FALSE(OtherThreadCanLock(mutex, 20)); // the holder still has it
    release = true;
    holder.join();

    {
        TMutexLock lock(&mutex, 0);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_EQ(mutex.GetHoldsOfCurrentThread(), 1);
    }
    EXPECT_EQ(mutex.GetLockCount(), 0);

    // A null mutex is accepted and counts as not locked.
    TMutexLock none(nullptr);
    EXPECT_FALSE(none.IsLocked());
}

TEST(TMutexReleaser, GivesUpEveryHoldAndTakesThemBack) {
    TMutex mutex;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(mutex.Lock());

    // The constructor itself does the releasing and remembers the depth. Giving up one hold would
    // leave two, and the other thread would still be shut out.
    TMutexReleaser releaser(&mutex);
    EXPECT_EQ(releaser.GetReleasedCount(), 3);
    EXPECT_EQ(mutex.GetLockCount(), 0);
    EXPECT_TRUE(OtherThreadCanLock(mutex, 1000)); // another thread gets in while we wait

    releaser.Retake();
    EXPECT_EQ(releaser.GetReleasedCount(), 0);
    EXPECT_EQ(mutex.GetHoldsOfCurrentThread(), 3);
    EXPECT_FALSE(OtherThreadCanLock(mutex, 20));
    // Retake restored the full depth, so this thread owes three unlocks again.
    for (int i = 0; i < 3; ++i) mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(TMutexReleaser, TouchesNoHoldOfAnotherThreadAndRetakesAtItsEnd) {
    TMutex mutex;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        mutex.Lock();
        mutex.Lock();
        held = true;
        while (!release.load()) std::this_thread::yield();
        mutex.Unlock();
        mutex.Unlock();
    });
    while (!held.load()) std::this_thread::yield();
    {
        // This thread has no hold to release, and so none to retake. The end of the scope must not
        // wait for the mutex without limit either, since the holder lets go only after release is
        // set further down.
        TMutexReleaser releaser(&mutex);
        EXPECT_EQ(releaser.GetReleasedCount(), 0);
        EXPECT_EQ(mutex.GetLockCount(), 2);
    }
    release = true;
    holder.join();

    ASSERT_TRUE(mutex.Lock());
    {
        TMutexReleaser releaser(&mutex);
        EXPECT_EQ(mutex.GetLockCount(), 0);
    } // not retaken by hand: the end takes the hold back
    EXPECT_EQ(mutex.GetHoldsOfCurrentThread(), 1);
    mutex.Unlock();
}

TEST(TMutex, ExcludesOtherThreads) {
    TMutex mutex;
    // A plain long, so increments that were not kept apart could get lost and the sum would miss 4
    // * 5000 = 20000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                TMutexLock outer(&mutex);
                TMutexLock inner(&mutex);
                ++counter;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 20000);
    EXPECT_EQ(mutex.GetLockCount(), 0);
}

TEST(TMutex, EachHasItsOwnName) {
    TMutex a, b;
    // regex_match has to cover the whole name: the prefix, a literal dot and exactly eight
    // lower-case hex digits.
    const std::regex form("OrchardMutex\\.[0-9a-f]{8}");
    EXPECT_TRUE(std::regex_match(a.GetName().CStr(), form)) << a.GetName().CStr();
    EXPECT_TRUE(std::regex_match(b.GetName().CStr(), form)) << b.GetName().CStr();
    EXPECT_NE(a.GetName(), b.GetName());
}
