#pragma once
// How many of a station's queue pointers show: one for each task queued, up to three.
#include "game/world/stations/TStation.h"

namespace qzgametest {

inline int ShownPointers(const TStation& station) {
    int shown = 0;
    for (const auto& pointer : station.GetPointers())
        shown += pointer->GetSprite()->IsVisible() ? 1 : 0;
    return shown;
}

} // namespace qzgametest
