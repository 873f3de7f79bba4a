#pragma once
#include <cstdint>
#include <memory>

#include "core/foundation/TTask.h"

namespace OC50 {

class TClock;

// A task that steps at due times measured on a TClock (or on the platform's time without one).
// A derived task supplies Animate, the timed step.
class TAnimTask : public TTask {
public:
    static constexpr uint32_t kNotScheduled = 0xFFFFFFFFu;

    // Due at once: a task added to a list without Schedule runs in the next update pass.
    explicit TAnimTask(std::shared_ptr<TClock> clock = nullptr);
    ~TAnimTask() override;

    bool IsReady(int pass) override;
    bool Run() override;
    // The timed step; false means the task is finished.
    virtual bool Animate() = 0;

    // The attached clock's time, or the platform's milliseconds without a clock.
    uint32_t GetTime() const;
    // Modes: 0 once after period (then every pass until finished), 1 repeat counted from each step,
    // 2 fixed rate with at most one step per pass, 3 fixed rate that catches up.
    void Schedule(uint32_t period, int mode);
    void Stop();
    void SetDrawPass(bool on);
    // Current time - due time, or -1 when not scheduled.
    int32_t GetTimeSinceDue() const;
    // Keeps the time left until the task is due.
    void SetClock(std::shared_ptr<TClock> clock);
    const std::shared_ptr<TClock>& GetClock() const { return mClock; }

private:
    bool mDrawPass = false;
    uint32_t mDue = kNotScheduled;
    uint32_t mPeriod = 0;
    bool mFromNow = false;
    bool mCatchUp = false;
    std::shared_ptr<TClock> mClock;
};

} // namespace OC50
