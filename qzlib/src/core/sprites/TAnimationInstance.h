#pragma once
// One playing of an animation on a clock: when it started, whether it is paused and how far it
// has run. Clock readings are whole milliseconds; the instance's time is float seconds.
#include <cstdint>
#include <memory>

namespace OC50 {

class TAnimation;
class TClock;

class TAnimationInstance : public std::enable_shared_from_this<TAnimationInstance> {
public:
    // Without a clock the instance makes one of its own and starts it, so it runs from 0.
    TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock);
    virtual ~TAnimationInstance();
    TAnimationInstance(const TAnimationInstance&) = delete;
    TAnimationInstance& operator=(const TAnimationInstance&) = delete;

    // Before the instance is read in a frame: a clock now reading earlier than the start
    // (reset or replaced) restarts the instance's time at 0.
    virtual void Update();
    // Seconds run on the clock (paused time included), at most the animation's duration.
    virtual float GetProgress();
    virtual void SetAnimation(std::shared_ptr<TAnimation> animation);
    // An empty clock gives the instance one of its own, as construction does.
    virtual void SetClock(std::shared_ptr<TClock> clock);
    // Repeating the current state changes nothing.
    virtual void SetPaused(bool paused);
    // Seconds since the start; stands still while paused; 0 while the clock reads earlier.
    virtual float GetTime();
    // Negative and NaN count as 0, huge values saturate.
    virtual void SetTime(float seconds);
    // Ends the pause and releases the animation; the owner drops the instance then.
    virtual void Stop();

    // GetTime in whole milliseconds (saturated).
    int32_t GetTimeMs() const;

    std::shared_ptr<TAnimation> GetAnimation() const { return mAnimation; }
    std::shared_ptr<TClock> GetClock() const { return mClock; }
    bool IsPaused() const { return mPaused; }
    // How much this instance counts when several pose one skeleton (1 unless set); 2D playing
    // ignores it.
    void SetBlendWeight(float weight) { mBlendWeight = weight; }
    float GetBlendWeight() const { return mBlendWeight; }

protected:
    // The clock's reading as the signed milliseconds the start and pause times are kept in.
    int32_t ClockNow() const;
    // Whole milliseconds of a time in seconds, truncated and saturated (NaN and negatives 0); a
    // time made from whole milliseconds gives them back exactly.
    static int32_t SecondsToMs(float seconds);

private:
    std::shared_ptr<TAnimation> mAnimation;
    int32_t mStartTime = 0;
    int32_t mPauseTime = 0;
    // Apart from the pause time, so a pause taken while the clock reads 0 holds.
    bool mPaused = false;
    std::shared_ptr<TClock> mClock;
    float mBlendWeight = 1.0f;
};

}  // namespace OC50
