#pragma once
// The soda stand: hands the waiter a soda whenever her tray has room.

#include "game/world/stations/TStandStation.h"

class TSodaSt : public TStandStation {
public:
    // Loads "lvl1" of the world's "o_soda_st" file.
    TSodaSt();
};
