#include "core/foundation/TClock.h"

#include "platform/os/os_clock.h"

#include <atomic>

namespace OC50 {

std::shared_ptr<TClock> TClock::Create() {
    return std::make_shared<TClock>();
}

TClassId TClock::ClassId() {
    return reinterpret_cast<TClassId>(&TClock::ClassId);
}

const char* TClock::GetClassName() const {
    return "TClock";
}

bool TClock::IsKindOf(TClassId id) const {
    return id == ClassId();
}

bool TClock::IsA(TClassId id) const {
    return id == ClassId();
}

TClock::~TClock() = default;

namespace {

std::atomic<TClock::TimeSource> gTimeSource{nullptr};

} // namespace

void TClock::SetTimeSource(TimeSource source) { gTimeSource.store(source); }

uint32_t TClock::PlatformNow() {
    if (const TimeSource source = gTimeSource.load()) return source();
    // 32-bit milliseconds wrap after ~49 days; every difference below is taken modulo 2^32.
    return static_cast<uint32_t>(qzos::MonotonicMs());
}

uint32_t TClock::GetTime() const {
    if (mPaused) return mFrozen;
    return mBase - mPauseTotal + (PlatformNow() - mPlatformAtSet);
}

void TClock::SetTime(uint32_t ms) {
    mPlatformAtSet = PlatformNow();
    mBase = ms;
    mFrozen = ms;
    mPauseTotal = 0;
}

bool TClock::Pause() {
    if (mPaused) return true;
    mFrozen = GetTime();
    mPaused = true;
    return false;
}

void TClock::Resume() {
    if (!mPaused) return;
    mPaused = false;
    if (!mStarted) {
        // However long the clock sat unstarted, its time begins at its first resume.
        mStarted = true;
        SetTime(0);
        return;
    }
    // The time that ran while paused is added to the pause, so reading continues from the frozen value.
    mPauseTotal += GetTime() - mFrozen;
}

void TClock::Reset() {
    SetTime(0);
    mPaused = true;
}

} // namespace OC50
