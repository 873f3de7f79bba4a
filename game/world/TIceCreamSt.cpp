/*
 * A stand station set up for the ice cream box.
 */
#include "game/world/TIceCreamSt.h"

#include "game/core/game_tables.h"

TIceCreamSt::TIceCreamSt() : TStandStation(kIceCreamBox, item::kIceCream) {}
