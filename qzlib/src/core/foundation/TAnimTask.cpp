/*
 * Steps a task at due times in milliseconds, with one value reserved for "not scheduled". IsReady
 * tells whether a step is due and Run makes it. Run moves the due time on before it calls Animate,
 * so a Stop or Schedule made inside Animate stays in force.
 */
#include "core/foundation/TAnimTask.h"

#include <utility>

#include "core/foundation/TClock.h"
#include "platform/os/os_clock.h"

namespace OC50 {

namespace {
// A task that fell further behind than this is not caught up; it restarts from now.
constexpr int32_t kMaxLagMs = 1000;
} // namespace

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : mClock(std::move(clock)) {
    mDue = GetTime();
}

TAnimTask::~TAnimTask() = default;

uint32_t TAnimTask::GetTime() const {
    if (mClock) return mClock->GetTime();
    return TClock::PlatformNow();
}

bool TAnimTask::IsReady(int pass) {
    if (pass == 1) return mDrawPass;
    if (mDue == kNotScheduled) return false;
    return static_cast<int32_t>(GetTime() - mDue) >= 0;
}

bool TAnimTask::Run() {
    const uint32_t now = GetTime();
    if (static_cast<int32_t>(now - mDue) > kMaxLagMs) mDue = now;
    bool more = false;
    // In mode 3 with due time 100, period 10 and now 135, the due time moves to 110, 120, 130 and
    // 140: four steps in one pass.
    do {
        mDue = mFromNow ? now + mPeriod : mDue + mPeriod;
        more = Animate();
    } while (more && mCatchUp && mDue < now);
    return more;
}

void TAnimTask::Schedule(uint32_t period, int mode) {
    mPeriod = mode == 0 ? 0 : period;
    mFromNow = mode == 1;
    mCatchUp = mode == 3;
    if (!mFromNow && mDue != kNotScheduled)
        mDue += period;
    else
        mDue = GetTime() + period;
}

void TAnimTask::Stop() {
    mDue = kNotScheduled;
    mDrawPass = false;
}

void TAnimTask::SetDrawPass(bool on) {
    mDrawPass = on;
}

int32_t TAnimTask::GetTimeSinceDue() const {
    if (mDue == kNotScheduled) return -1;
    return static_cast<int32_t>(GetTime() - mDue);
}

void TAnimTask::SetClock(std::shared_ptr<TClock> clock) {
    // Measured on the old clock, before the swap: a task with 50 ms left there has 50 ms left on
    // the new one.
    const int32_t sinceDue = GetTimeSinceDue();
    mClock = std::move(clock);
    if (mDue != kNotScheduled) mDue = GetTime() - static_cast<uint32_t>(sinceDue);
}

} // namespace OC50
