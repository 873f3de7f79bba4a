#include "game/world/stations/TIceCreamSt.h"

#include "game/core/game_tables.h"

TIceCreamSt::TIceCreamSt() : TStandStation(kIceCreamBox, item::kIceCream) {}
