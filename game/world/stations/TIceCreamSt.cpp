/*
 * Sets up the shared stand station to hand out ice creams.
 */
#include "game/world/stations/TIceCreamSt.h"

#include "game/core/data/game_tables.h"

TIceCreamSt::TIceCreamSt() : TStandStation(kIceCreamBox, item::kIceCream) {}
