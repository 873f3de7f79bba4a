#pragma once
// Paces the frame loop to the display's refresh where presenting does not: when frames are to
// wait for the vertical sync but the driver refused the swap interval, or presents still come
// faster than the display's refresh (60 Hz when the display does not tell its rate). Each paced frame sleeps until its refresh period is over. The clock and the sleep are
// hooks, so a test drives the pacing without waiting. Main thread only.

#include <chrono>
#include <functional>

namespace OC50 {

class TFramePacer {
public:
    using Clock = std::chrono::steady_clock;
    using NowHook = std::function<Clock::time_point()>;
    using SleepHook = std::function<void(Clock::duration)>;

    // Presents measured before they are judged too fast; a mean below this share of the
    // refresh period is.
    static constexpr int kMeasuredPresents = 30;
    static constexpr double kFastShare = 0.75;
    // The refresh of a display that does not tell its own.
    static constexpr int kDefaultRefreshRate = 60;

    // Empty hooks: the steady clock and std::this_thread::sleep_for.
    void SetHooks(NowHook now, SleepHook sleep);
    // Back to the first frame (the hooks stay).
    void Reset();

    // After each present: whether presents are to wait for the sync, whether the driver refused
    // that, and the display's refresh rate in Hz (0 when unknown, negative for a headless run
    // that asked for no display).
    void AfterPresent(bool syncWanted, bool syncRefused, int refreshRate);

    bool IsPacing() const { return m_pacing; }

private:
    Clock::time_point Now() const;
    void Sleep(Clock::duration duration) const;
    void Start(const char* why, bool& logged, Clock::duration period);

    NowHook m_now;
    SleepHook m_sleep;
    bool m_pacing = false;
    bool m_pacingRefused = false;  // paced because the driver refused
    Clock::time_point m_next{};
    // Presents measured while not pacing.
    bool m_hasLast = false;
    Clock::time_point m_last{};
    Clock::duration m_measured{};
    int m_count = 0;
    // Each reason is logged once.
    bool m_loggedRefused = false;
    bool m_loggedFast = false;
};

} // namespace OC50
