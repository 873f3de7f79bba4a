#include "game/world/stations/TSodaSt.h"

#include "game/core/game_tables.h"

TSodaSt::TSodaSt() : TStandStation(kSodaBox, item::kSoda) {}
