/*
 * Keeps one playing as a start time in clock milliseconds and derives the time run by subtracting
 * that start from the current reading. A pause freezes the reading that GetTime uses, and resuming
 * moves the start forward by the paused span, so the time goes on where it stood. Update belongs
 * before the reads of a frame, because it pulls the start back when the clock has come to read
 * earlier.
 */
#include "core/sprites/TAnimationInstance.h"

#include "core/foundation/TClock.h"
#include "core/sprites/TAnimation.h"

#include <cmath>
#include <limits>

namespace OC50 {

namespace {

std::shared_ptr<TClock> OwnClock() {
    std::shared_ptr<TClock> clock = TClock::Create();
    clock->Resume();
    return clock;
}

// Differences wrap modulo 2^32, as the clock itself does.
int32_t Minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// A count of milliseconds in seconds.
float Seconds(uint32_t ms) { return static_cast<float>(static_cast<double>(ms) / 1000.0); }

}  // namespace

TAnimationInstance::TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock)
    : mAnimation(std::move(animation)), mClock(clock ? std::move(clock) : OwnClock()) {
    mStartTime = ClockNow();
}

TAnimationInstance::~TAnimationInstance() = default;

int32_t TAnimationInstance::ClockNow() const { return static_cast<int32_t>(mClock->GetTime()); }

int32_t TAnimationInstance::SecondsToMs(float seconds) {
    // Negated so that NaN, which fails every comparison, leaves here as well.
    if (!(seconds > 0.0f)) return 0;
    const double ms = static_cast<double>(seconds) * 1000.0;
    // Converting a double beyond the int32 range is undefined, so the limit is tested before the
    // casts; infinity ends here too.
    if (ms >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    // A float is not exact: 0.7 s reads 699.99998 ms. The whole count that makes this very float wins.
    const double nearest = std::nearbyint(ms);
    if (Seconds(static_cast<uint32_t>(nearest)) == seconds) return static_cast<int32_t>(nearest);
    // Other fractions are dropped: 0.0019 s rounds to 2 ms, which is not the same float, so the
    // result is 1.
    return static_cast<int32_t>(ms);
}

void TAnimationInstance::Update() {
    const int32_t now = ClockNow();
    if (now < mStartTime) mStartTime = now;
}

float TAnimationInstance::GetTime() { return Seconds(static_cast<uint32_t>(GetTimeMs())); }

int32_t TAnimationInstance::GetTimeMs() const {
    const int32_t reference = mPaused ? mPauseTime : ClockNow();
    // Until Update re-bases, a clock reading earlier than the start is no time at all, not 49 days.
    if (reference < mStartTime) return 0;
    // Kept unsigned because the span can exceed int32: from -2000000000 to 2000000000 is
    // 4000000000 ms, which is then capped.
    const uint32_t ms = static_cast<uint32_t>(Minus(reference, mStartTime));
    return ms > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                           : static_cast<int32_t>(ms);
}

void TAnimationInstance::SetTime(float seconds) {
    const int32_t now = ClockNow();
    // Back-dating the start yields the wanted time: with the clock at 5000, setting 2 s stores
    // 3000.
    mStartTime = Minus(now, SecondsToMs(seconds));
    // While paused, GetTimeMs measures from the pause time, so it has to move along with the
    // start.
    if (mPaused) mPauseTime = now;
}

void TAnimationInstance::SetPaused(bool paused) {
    if (paused == mPaused) return;
    const int32_t now = ClockNow();
    if (paused) {
        mPauseTime = now;
    } else {
        // Started at 1000, paused at 3000 and resumed at 5000, the start becomes 3000 and the time
        // is still 2000 ms.
        mStartTime = static_cast<int32_t>(static_cast<uint32_t>(mStartTime) + static_cast<uint32_t>(Minus(now, mPauseTime)));
        mPauseTime = 0;
    }
    mPaused = paused;
}

float TAnimationInstance::GetProgress() {
    if (!mAnimation) return 0.0f;
    const int32_t now = ClockNow();
    if (now < mStartTime) return 0.0f;
    const float run = Seconds(static_cast<uint32_t>(Minus(now, mStartTime)));
    const float duration = mAnimation->GetDuration();
    // A negative or NaN duration is picked here and turned into 0 by the next line.
    const float progress = run < duration ? run : duration;
    return progress > 0.0f ? progress : 0.0f;
}

void TAnimationInstance::SetAnimation(std::shared_ptr<TAnimation> animation) { mAnimation = std::move(animation); }

// The start time still belongs to the old clock; if the new one reads earlier, the next Update
// restarts the time at 0.
void TAnimationInstance::SetClock(std::shared_ptr<TClock> clock) { mClock = clock ? std::move(clock) : OwnClock(); }

void TAnimationInstance::Stop() {
    mPaused = false;
    mPauseTime = 0;
    mAnimation.reset();
}

}  // namespace OC50
