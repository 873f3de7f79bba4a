#include "game/world/scenery/TSeagull.h"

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
    m_speedRange = ReadPair(element, "speed_range");
    m_heightRange = ReadPair(element, "position_y_range");
    m_scaleRange = ReadPair(element, "scale_range");
    m_layerRange = ReadPair(element, "layer_range");
    m_appearRange = ReadPair(element, "appear_time_range");
    m_startX = AttributeSeconds(element, "start_position_x");
    m_endX = AttributeSeconds(element, "end_position_x");
    Reset();
}

void TSeagull::Reset() {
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
    // Held to the layers there are: the range's bounds may be any size.
    const double layer = std::trunc(double(Pick(m_layerRange, depth)));
    SetLayer(static_cast<int32_t>(
        std::clamp(layer, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()))));
    m_appearDelay = Pick(m_appearRange, NextRandom());
}
