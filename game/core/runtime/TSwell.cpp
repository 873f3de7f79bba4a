/*
 * Moves a scale from rest up to a peak and back; the direction both signs the step and marks
 * whether a swell runs.
 */
#include "game/core/runtime/TSwell.h"

void TSwell::Set(float rest, float largest, float speed) {
    m_rest = rest;
    m_largest = largest;
    m_speed = speed;
    if (m_direction == 0)
        m_scale = rest;
}

void TSwell::Start() {
    if (m_direction != 0 || !(m_speed > 0.0f))
        return;
    m_direction = 1;
    m_scale = m_rest;
}

bool TSwell::Step(float seconds) {
    if (m_direction == 0)
        return false;
    m_scale += static_cast<float>(m_direction) * seconds * m_speed;
    // Overshoot is clamped, not carried over, so the peak is shown exactly for one step.
    if (m_direction > 0 && m_scale > m_largest) {
        m_scale = m_largest;
        m_direction = -1;
    } else if (m_direction < 0 && m_scale < m_rest) {
        m_scale = m_rest;
        m_direction = 0;
    }
    return true;
}
