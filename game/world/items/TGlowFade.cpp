#include "game/world/items/TGlowFade.h"

#include <algorithm>

void TGlowFade::SetTimes(float fadeIn, float lit, float fadeOut, float dark) {
    m_fadeIn = fadeIn;
    m_lit = lit;
    m_fadeOut = fadeOut;
    m_dark = dark;
}

// The brightness the fade under way has reached. A fade of no time ends at the next step and its
// timer tells nothing (it would divide 0 by 0): the brightness shown stands instead.
float TGlowFade::Reached() const {
    const float total = m_phase == kFadeIn ? m_fadeIn : m_fadeOut;
    if (!(total > 0.0f))
        return m_value;
    return m_phase == kFadeIn ? 1.0f - m_timer / total : m_timer / total;
}

void TGlowFade::SetPhase(int32_t phase) {
    const int32_t from = m_phase;
    switch (phase) {
    case kFadeIn:
        if (from == kFadeOut)
            m_timer = (1.0f - Reached()) * m_fadeIn;
        else if (from == kLit || from == kSteady)
            m_timer = 0.0f;
        else if (from != kFadeIn)
            m_timer = m_fadeIn;
        break;
    case kLit:
        m_value = 1.0f;
        m_timer = m_lit;
        break;
    case kFadeOut:
        if (from == kFadeIn)
            m_timer = Reached() * m_fadeOut;
        else if (from == kLit || from == kSteady)
            m_timer = m_fadeOut;
        else if (from != kFadeOut)
            m_timer = 0.0f;
        break;
    case kDark:
        m_value = 0.0f;
        m_timer = m_dark;
        break;
    case kSteady:
        m_value = 1.0f;
        m_timer = 0.0f;
        break;
    default:
        phase = kOff;
        m_value = 0.0f;
        m_timer = 0.0f;
        break;
    }
    m_phase = phase;
}

void TGlowFade::Step(float seconds, bool again) {
    if (m_phase == kSteady || m_phase == kOff)
        return;
    m_timer -= seconds;
    // Also over for a timer that is no number, so no phase is kept for good.
    const bool over = !(m_timer > 0.0f);
    switch (m_phase) {
    case kFadeIn:
        m_value = m_fadeIn > 0.0f ? std::clamp(1.0f - m_timer / m_fadeIn, 0.0f, 1.0f) : 1.0f;
        if (over)
            SetPhase(kLit);
        break;
    case kLit:
        if (over)
            SetPhase(kFadeOut);
        break;
    case kFadeOut:
        m_value = m_fadeOut > 0.0f ? std::clamp(m_timer / m_fadeOut, 0.0f, 1.0f) : 0.0f;
        if (over)
            SetPhase(again ? kDark : kOff);
        break;
    case kDark:
        if (over)
            SetPhase(kFadeIn);
        break;
    default:
        break;
    }
}
