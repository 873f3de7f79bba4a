#include "core/foundation/TMutex.h"

#include "core/foundation/TBlockingWait.h"
#include "core/foundation/log.h"
#include "core/foundation/TThread.h"

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <mutex>
#include <thread>

namespace OC50 {

namespace {
// Bounded waits poll try_lock instead of using a clock-based lock call: the thread checker does
// not see those, and bounded waits are rare (callers normally wait without limit).
bool TryLockFor(std::recursive_mutex& mutex, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (mutex.try_lock()) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(1)));
    }
}
} // namespace

struct TMutexData {
    TString name;
    std::recursive_mutex mutex;
};

TMutex::TMutex() : mData(std::make_unique<TMutexData>()) {
    const auto address = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(mData.get()));
    mData->name = TString::Format("OrchardMutex.%08x", address);
}

TMutex::~TMutex() = default;

bool TMutex::Lock(int timeoutMs) {
    // Held by another thread: the wait is timed.
    if (!mData->mutex.try_lock()) {
        const TBlockingWait waiting;
        if (timeoutMs < 0) {
            mData->mutex.lock();
        } else if (!TryLockFor(mData->mutex, timeoutMs)) {
            return false;
        }
    }
    // Owner before count: a reader that sees the count sees this owner too.
    mOwner.store(GetThreadIndex());
    mCount.fetch_add(1);
    return true;
}

void TMutex::Unlock() {
    if (GetHoldsOfCurrentThread() == 0) {
        WriteLog(TString::Format("ERROR: Unlock of %s, which this thread does not hold", mData->name));
        return;
    }
    mCount.fetch_sub(1);
    mData->mutex.unlock();
}

int TMutex::GetHoldsOfCurrentThread() const {
    // Count first: only the holder writes the owner, and always before it raises the count.
    const int count = mCount.load();
    if (count <= 0 || mOwner.load() != GetThreadIndex()) return 0;
    return count;
}

const TString& TMutex::GetName() const {
    return mData->name;
}

TMutexLock::TMutexLock(TMutex* mutex, int timeoutMs)
    : mMutex(mutex), mLocked(mutex != nullptr && mutex->Lock(timeoutMs)) {}

TMutexLock::~TMutexLock() {
    if (mLocked) mMutex->Unlock();
    mLocked = false;
}

TMutexReleaser::TMutexReleaser(TMutex* mutex) : mMutex(mutex), mCount(0) {
    if (mMutex == nullptr) return;
    mCount = mMutex->GetHoldsOfCurrentThread();
    for (int i = 0; i < mCount; ++i) mMutex->Unlock();
}

TMutexReleaser::~TMutexReleaser() {
    Retake();
}

void TMutexReleaser::Retake() {
    for (int i = 0; i < mCount; ++i) mMutex->Lock(TMutex::kInfinite);
    mCount = 0;
}

} // namespace OC50
