#pragma once
// The coconut box: hands the waiter a coconut, which she then cuts, whenever her tray has room.

#include "game/world/stations/TStandStation.h"

class TCoconutBox : public TStandStation {
public:
    // Loads "lvl1" of the world's "o_coconut_box" file.
    TCoconutBox();
};
