#pragma once
// The slow pulse of a glow: it fades in, stays lit, fades out and stays dark in turn while its
// owner wants it, and fades out for good once not; steady, it holds at full. A fade turned round in
// the middle goes on from the brightness reached. The owner shows the brightness: customers and
// monkeys on their order cloud, the fireworks on their look. Main thread only.

#include <cstdint>

class TGlowFade {
public:
    enum EPhase : int32_t { kFadeIn = 0, kLit = 1, kFadeOut = 2, kDark = 3, kSteady = 4, kOff = 5 };

    // Seconds of the fade in, the lit, the fade out and the dark phase.
    void SetTimes(float fadeIn, float lit, float fadeOut, float dark);
    // A phase not in the list counts as off.
    void SetPhase(int32_t phase);
    // One frame; nothing while steady or off. A fade out that ends goes dark (and round again)
    // when `again`, else off.
    void Step(float seconds, bool again);

    int32_t GetPhase() const { return m_phase; }
    float GetTimer() const { return m_timer; }
    // The brightness, 0..1.
    float GetValue() const { return m_value; }

private:
    float Reached() const;

    int32_t m_phase = kOff;
    float m_timer = 0.0f;
    float m_value = 0.0f;
    float m_fadeIn = 0.0f;
    float m_lit = 0.0f;
    float m_fadeOut = 0.0f;
    float m_dark = 0.0f;
};
