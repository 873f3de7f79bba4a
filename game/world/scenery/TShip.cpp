/*
 * Sends a ship across the scene with a new speed, side and wait on each pass. The ranges and both
 * ends are read once at load, and the base class's Update calls Reset again whenever the ship
 * reaches the far end.
 */
#include "game/world/scenery/TShip.h"

#include "game/core/data/data_ranges.h"
#include "game/effects/sprites/TGraphics.h"

#include "game/core/data/data_element.h"

TShip::TShip(TDataElement element) { LoadFromXml(element); }

void TShip::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    CreateGraphics(element ? element->FirstChildElement("graphics") : nullptr);
    m_speedRange = ReadPair(element, "speed_range", kPassSpeed);
    m_appearRange = ReadPair(element, "appear_time_range", kStateSeconds);
    m_startPosition = ReadPair(element, "start_position", kScreenPlace);
    m_endPosition = ReadPair(element, "end_position", kScreenPlace);
    Reset();
}

void TShip::Reset() {
    m_speed = Pick(m_speedRange, NextRandom());
    m_direction = NextRandom() > 0.5f ? 1.0f : -1.0f;
    m_start = m_startPosition;
    m_end = m_endPosition;
    // A ship going left begins at the end position and finishes at the start one, matching the
    // test in Update.
    SetPosition(m_direction > 0.0f ? m_start : m_end);
    if (m_graphics)
        m_graphics->SetFlipHorizontal(m_direction < 0.0f);
    // Passes the object's own layer on to the picture, which CreateGraphics made without it.
    SetLayer(GetLayer());
    m_appearDelay = Pick(m_appearRange, NextRandom());
}
