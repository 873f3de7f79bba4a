/*
 * Flies a gull across the scene at one height for each pass. Loading copies the ranges out of the
 * element, and each Reset draws new values from them, places the gull at the end it flies from and
 * sets the wait that the base class's Update counts down.
 */
#include "game/world/scenery/TSeagull.h"

#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/sprites/TGraphics.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>
#include <limits>

TSeagull::TSeagull(TDataElement element) { LoadFromXml(element); }

void TSeagull::LoadFromXml(TDataElement element) {
    TObject::LoadFromXml(element);
    m_direction = AttributeSeconds(element, "direction");
    CreateGraphics(element ? element->FirstChildElement("graphics") : nullptr);
    m_speedRange = ReadPair(element, "speed_range", kPassSpeed);
    m_heightRange = ReadPair(element, "position_y_range", kScreenPlace);
    m_scaleRange = ReadPair(element, "scale_range", kShownScale);
    m_layerRange = ReadPair(element, "layer_range", kDataLayers);
    m_appearRange = ReadPair(element, "appear_time_range", kStateSeconds);
    m_startX = AttributeSeconds(element, "start_position_x");
    m_endX = AttributeSeconds(element, "end_position_x");
    // Must come last: the first pass draws from the ranges and ends read above and sets up the
    // graphics.
    Reset();
}

void TSeagull::Reset() {
    // One number serves speed, scale and layer so that they stay in step; height and wait draw
    // their own.
    const float depth = NextRandom();
    m_speed = Pick(m_speedRange, depth);
    const float y = Pick(m_heightRange, NextRandom());
    m_start = OC50::TVec2(m_startX, y);
    m_end = OC50::TVec2(m_endX, y);
    // The picture faces left: a gull flying right is mirrored, the reverse of the ships.
    SetPosition(m_direction > 0.0f ? m_start : m_end);
    if (m_graphics) {
        m_graphics->SetFlipHorizontal(m_direction > 0.0f);
        m_graphics->SetScale(Pick(m_scaleRange, depth));
    }
    // The fraction is cut off, not rounded: a range of 3,6 at depth 0.5 gives 4.5 and so layer 4,
    // and 6 comes up only at depth 1.
    SetLayer(static_cast<int32_t>(std::trunc(double(Pick(m_layerRange, depth)))));
    m_appearDelay = Pick(m_appearRange, NextRandom());
}
