/*
 * Reads one named point list when built and then deals it out through a cursor. The first pass
 * follows the file's order; each later pass starts with a shuffle of the same vector, so the
 * original order is lost.
 */
#include "game/minigame/TMiniGameObjectEmitter.h"

#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/fx/fx_utils.h"
#include "game/minigame/TMiniGameObject.h"

#include "game/core/data/data_element.h"

#include <algorithm>

namespace {

constexpr const char* kMgEmittersPath = "config/minigame/emitters.xml";

const char* EmitterElementName(int32_t index) {
    switch (index) {
    case TMiniGameObjectEmitter::kLeft: return "left";
    case TMiniGameObjectEmitter::kRight: return "right";
    case TMiniGameObjectEmitter::kBottom: return "bottom";
    case TMiniGameObjectEmitter::kFocus: return "focus_points";
    default: return nullptr;
    }
}

} // namespace

TMiniGameObjectEmitter::TMiniGameObjectEmitter(int32_t index) {
    // An unknown index gives no name and leaves the list empty, and GetNextPoint then answers (0,
    // 0).
    const char* name = EmitterElementName(index);
    TDataElement root = name ? TResourceManager::FindConfigRoot(kMgEmittersPath) : nullptr;
    if (root)
        LoadPoints(root->FirstChildElement(name));
}

TMiniGameObjectEmitter::~TMiniGameObjectEmitter() = default;

void TMiniGameObjectEmitter::LoadPoints(TDataElement element) {
    if (!element)
        return;
    for (TDataElement point = element->FirstChildElement(); point; point = point->NextSiblingElement())
        m_points.push_back(RangedPair(point, "position", TMiniGameObject::kMgPlace, OC50::TVec2(0.0f, 0.0f)));
}

OC50::TVec2 TMiniGameObjectEmitter::GetNextPoint() {
    if (m_points.empty())
        return OC50::TVec2(0.0f, 0.0f);
    // A single point must not reach the repeat check below, which would set the cursor past the
    // end.
    if (m_points.size() == 1)
        return m_points.front();
    if (m_cursor >= m_points.size()) {
        const OC50::TVec2 last = m_points.back();
        std::shuffle(m_points.begin(), m_points.end(), TGlobals::GetInstance()->GetShuffleEngine());
        // If the shuffle puts the last dealt point first, this pass skips it: after C, the order C
        // A B deals A and B.
        m_cursor = m_points.front() == last ? 1 : 0;
    }
    return m_points[m_cursor++];
}
