/*
 * Sets up the shared stand as the one giving sodas.
 */
#include "game/world/stations/TSodaSt.h"

#include "game/core/data/game_tables.h"

TSodaSt::TSodaSt() : TStandStation(kSodaBox, item::kSoda) {}
