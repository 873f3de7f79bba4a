#pragma once
// The ice-cream stand: hands the waiter an ice cream whenever her tray has room.

#include "game/world/stations/TStandStation.h"

class TIceCreamSt : public TStandStation {
public:
    // Loads "lvl1" of the world's "o_ice_cream_st" file.
    TIceCreamSt();
};
