#pragma once
// A frame clock: each Update measures the time since the previous Update of this timer on its
// own engine clock, capped at 0.1 s so one long frame (a load, a breakpoint) cannot make the game
// jump. Pauses nest: the clock stands still until every pause has been resumed, so a paused
// interval is never added to a later frame. Main thread only.

#include "core/foundation/TClock.h"

#include <cstdint>
#include <memory>

class TTimer {
public:
    TTimer();
    virtual ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void Update(float scale);
    // 0 while paused.
    float GetDelta() const;
    void SetPaused(bool pause);
    bool IsPaused() const { return m_pauseCount > 0; }
    // The pauses not yet resumed.
    int32_t GetPauseCount() const { return m_pauseCount; }
    // The clock the timer runs on, for what animates along with it.
    const std::shared_ptr<OC50::TClock>& GetClock() const { return m_clock; }

private:
    std::shared_ptr<OC50::TClock> m_clock;
    uint32_t m_lastTime = 0;
    float m_frameTime = 0.0f;
    int32_t m_pauseCount = 0;
};
