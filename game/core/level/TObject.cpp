#include "game/core/level/TObject.h"

#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"

#include "game/core/data/data_element.h"

void TObject::LoadFromXml(TDataElement element) {
    if (!element)
        return;
    m_boundingBox.Parse(element, "bbox");
    m_highlightAlpha = RangedFloat(element, "hl_alpha", kAlpha, 0.0f);
    // The members directly: a kind's setters would move graphics it has not made yet.
    m_position = RangedPlace(element, "position");
    m_layer = RangedLayer(element, "layer");
}

bool TObject::HitTest(OC50::TVec2 point) {
    if (m_boundingBox.GetPoints().size() < 3)
        return false;
    return PointInPolygon(point, m_position, m_boundingBox);
}
