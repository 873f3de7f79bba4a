/*
 * Moves one picture through two phases, told apart by the sign of m_delay: at 0 or above the
 * picture waits, below 0 it travels along a direction worked out once in the constructor. Arrival
 * zeroes that direction, so later updates leave the position where it is. The graphics are stepped
 * in both phases, hidden or not.
 */
#include "game/screens/cutscene/TCutSceneObject.h"

#include "core/foundation/TString.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TGraphics.h"

#include "game/core/data/data_element.h"

#include <cmath>

namespace {

OC50::TVec2 CutScenePoint(TDataElement element, const char* name) {
    return RangedPlace(element, name);
}

// The unit vector from one point to the other; (0, 0) for one point. Two far points whose
// distance overflows a float are measured in double.
OC50::TVec2 CutSceneDirection(const OC50::TVec2& from, const OC50::TVec2& to) {
    OC50::TVec2 way = to - from;
    if (std::isfinite(way.x) && std::isfinite(way.y)) {
        way.Normalize();
        return way;
    }
    const double x = double(to.x) - double(from.x);
    const double y = double(to.y) - double(from.y);
    const double length = std::hypot(x, y);
    return OC50::TVec2(float(x / length), float(y / length));
}

} // namespace

// Members initialise in declaration order: m_position and m_direction read the two points, so they
// must stay declared after them.
TCutSceneObject::TCutSceneObject(TDataElement element)
    : m_speed(RangedFloat(element, "speed", TDataRange{-kScreenSpeed.high, kScreenSpeed.high}, 0.0f)),
      m_delay(std::fmax(AttributeSeconds(element, "delay"), 0.0f)),
      m_startPosition(CutScenePoint(element, "start_position")),
      m_endPosition(CutScenePoint(element, "end_position")),
      m_position(m_startPosition),
      m_direction(CutSceneDirection(m_startPosition, m_endPosition)) {
    m_graphics = std::make_unique<TGraphics>(element ? element->FirstChildElement("graphics") : nullptr);
    m_graphics->SetPosition(m_position);
    m_graphics->SetVisible(false);
}

TCutSceneObject::~TCutSceneObject() = default;

void TCutSceneObject::Update(float seconds) {
    // With a delay of 0.5 and steps of 0.25 it goes 0.25, 0, -0.25: the third step shows the
    // picture and the fourth is the first to move it.
    if (m_delay >= 0.0f) {
        m_delay -= seconds;
        if (m_delay < 0.0f)
            m_graphics->SetVisible(true);
    } else {
        // From x 0 to 100 at speed 60, steps of 0.5 give 30, 60, 90, then 120, which is pulled
        // back to 100.
        m_position += m_direction * m_speed * seconds;
        // Strictly beyond the end, in the direction of travel, on either axis.
        const bool arrivedX = (m_direction.x > 0.0f && m_position.x > m_endPosition.x) ||
                              (m_direction.x < 0.0f && m_position.x < m_endPosition.x);
        const bool arrivedY = (m_direction.y > 0.0f && m_position.y > m_endPosition.y) ||
                              (m_direction.y < 0.0f && m_position.y < m_endPosition.y);
        if (arrivedX || arrivedY) {
            m_position = m_endPosition;
            m_direction = OC50::TVec2(0.0f, 0.0f);
        }
        m_graphics->SetPosition(m_position);
    }
    m_graphics->Update(seconds);
}
