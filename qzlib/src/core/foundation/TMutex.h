#pragma once

#include "core/foundation/TString.h"

#include <atomic>
#include <memory>

namespace OC50 {

struct TMutexData;

// A recursive lock that knows which thread holds it and how deeply. The owner index is left in
// place on unlock; a thread holds the lock when the owner is its own index and the count is
// above 0.
class TMutex {
public:
    static constexpr int kInfinite = -1;

    TMutex();
    virtual ~TMutex();

    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    // Waits up to timeoutMs (negative: without limit). True when taken; on false nothing changed
    // and the caller must not unlock.
    bool Lock(int timeoutMs = kInfinite);
    // Releases one hold. Ignored, with a log line, when the calling thread holds none.
    void Unlock();

    int GetOwnerThreadIndex() const { return mOwner.load(); }
    int GetLockCount() const { return mCount.load(); }
    // How many holds the calling thread has (0 when it holds none).
    int GetHoldsOfCurrentThread() const;

    const TString& GetName() const;

private:
    std::unique_ptr<TMutexData> mData;
    std::atomic<int> mCount{0};
    std::atomic<int> mOwner{0};
};

// Holds a TMutex for a block; unlocks at its end only when the lock was taken.
class TMutexLock {
public:
    explicit TMutexLock(TMutex* mutex, int timeoutMs = TMutex::kInfinite);
    ~TMutexLock();

    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;

    bool IsLocked() const { return mLocked; }

private:
    TMutex* mMutex;
    bool mLocked;
};

// Gives up every hold the calling thread has on a TMutex, so another thread can take it while
// this one waits; Retake takes them all back. Holds not yet retaken are retaken at its end.
class TMutexReleaser {
public:
    explicit TMutexReleaser(TMutex* mutex);
    ~TMutexReleaser();

    TMutexReleaser(const TMutexReleaser&) = delete;
    TMutexReleaser& operator=(const TMutexReleaser&) = delete;

    void Retake();
    int GetReleasedCount() const { return mCount; }

private:
    TMutex* mMutex;
    int mCount;
};

} // namespace OC50
