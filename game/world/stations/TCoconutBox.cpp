#include "game/world/stations/TCoconutBox.h"

#include "game/core/game_tables.h"

TCoconutBox::TCoconutBox() : TStandStation(kCoconutBox, item::kCoconut) {}
