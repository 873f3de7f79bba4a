/*
 * Finds the fruits' element in the configuration and reads their speed offset range from it,
 * looking the element up again on each call.
 */
#include "game/minigame/mg_object_file.h"

#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"
#include "game/effects/fx/fx_utils.h"
#include "game/minigame/TMiniGameObject.h"

#include "game/core/data/data_element.h"

#include <algorithm>
#include <cmath>

TDataElement FindMgObjectElement() {
    return TResourceManager::FindConfigRoot(kMgObjectFilePath, "object");
}

OC50::TVec2 ReadMgSpeedOffRange() {
    const OC50::TVec2 range =
        RangedPair(FindMgObjectElement(), "speed_off_range", TMiniGameObject::kMgSpeedOff, OC50::TVec2(0.0f, 0.0f));
    // Truncation goes toward zero, and the ends are then sorted, so the file may give them in
    // either order: 5.9 and -2.7 become (-2, 5).
    const float a = std::trunc(range.x);
    const float b = std::trunc(range.y);
    return OC50::TVec2(std::min(a, b), std::max(a, b));
}
