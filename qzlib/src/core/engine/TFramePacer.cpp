#include "core/engine/TFramePacer.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"

#include <thread>
#include <utility>

namespace OC50 {

void TFramePacer::SetHooks(NowHook now, SleepHook sleep) {
    m_now = std::move(now);
    m_sleep = std::move(sleep);
}

void TFramePacer::Reset() {
    m_pacing = m_pacingRefused = false;
    m_hasLast = false;
    m_measured = Clock::duration::zero();
    m_count = 0;
}

TFramePacer::Clock::time_point TFramePacer::Now() const { return m_now ? m_now() : Clock::now(); }

void TFramePacer::Sleep(Clock::duration duration) const {
    if (m_sleep)
        m_sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

void TFramePacer::Start(const char* why, bool& logged, Clock::duration period) {
    m_pacing = true;
    m_next = Now() + period;
    if (logged)
        return;
    logged = true;
    const double hz = 1.0 / std::chrono::duration<double>(period).count();
    WriteLog(TString::FormatPrintf("Frames are paced to %.0f Hz: %s.", hz, why));
}

void TFramePacer::AfterPresent(bool syncWanted, bool syncRefused, int refreshRate) {
    if (!syncWanted) {
        Reset();
        return;
    }
    const int rate = refreshRate > 0 ? refreshRate : kDefaultRefreshRate;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    // A driver that takes the interval after all (a new device) is measured again.
    if (m_pacingRefused && !syncRefused)
        Reset();
    if (!m_pacing) {
        if (syncRefused) {
            m_pacingRefused = true;
            Start("the driver refused to wait for the vertical sync", m_loggedRefused, period);
            return;
        }
        // A display that does not tell its refresh (a server without rates, SDL's fallback
        // without a display) is measured against 60 Hz: unpaced, its frames would take a whole
        // core. A headless run that asked for no display (a negative rate) is not paced.
        if (refreshRate < 0)
            return;
        const Clock::time_point now = Now();
        if (m_hasLast) {
            m_measured += now - m_last;
            ++m_count;
        }
        m_hasLast = true;
        m_last = now;
        if (m_count < kMeasuredPresents)
            return;
        const bool fast = m_measured < std::chrono::duration_cast<Clock::duration>(period * kFastShare * m_count);
        m_measured = Clock::duration::zero();
        m_count = 0;
        if (fast)
            Start(refreshRate > 0 ? "presents come faster than the display refreshes"
                                  : "presents come faster than 60 Hz on a display that does not tell its refresh",
                  m_loggedFast, period);
        return;
    }
    const Clock::time_point now = Now();
    if (now < m_next) {
        Sleep(m_next - now);
        m_next += period;
    } else {
        // Late: a slow frame is not made up for by rushing the next ones.
        m_next = now - m_next > period ? now + period : m_next + period;
    }
}

} // namespace OC50
