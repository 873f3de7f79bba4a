/*
 * Turns a millisecond clock into a scaled, capped frame time.
 */
#include "game/core/runtime/TTimer.h"

namespace {

constexpr float kMaxFrameTime = 0.1f;

} // namespace

TTimer::TTimer() : m_clock(OC50::TClock::Create()) {
    m_clock->SetTime(0);
    // The count starts at 0, drops to -1 here and is set back to 0, so the clock runs with no
    // pause counted.
    SetPaused(false);
    m_lastTime = m_clock->GetTime();
}

TTimer::~TTimer() = default;

void TTimer::Update(float scale) {
    const uint32_t now = m_clock->GetTime();
    // Unsigned, so a clock that wrapped past 2^32 still gives the short step.
    m_frameTime = float(now - m_lastTime) / 1000.0f * scale;
    m_lastTime = now;
    // Capped after scaling: 60 ms at scale 2 gives 0.12, held to 0.1.
    if (m_frameTime > kMaxFrameTime)
        m_frameTime = kMaxFrameTime;
}

float TTimer::GetDelta() const { return IsPaused() ? 0.0f : m_frameTime; }

void TTimer::SetPaused(bool pause) {
    if (pause) {
        ++m_pauseCount;
        m_clock->Pause();
        return;
    }
    if (--m_pauseCount < 1) {
        m_pauseCount = 0;
        m_clock->Resume();
    }
}
