/*
 * Sets up a stand station for coconuts; TStandStation supplies the behaviour.
 */
#include "game/world/stations/TCoconutBox.h"

#include "game/core/data/game_tables.h"

TCoconutBox::TCoconutBox() : TStandStation(kCoconutBox, item::kCoconut) {}
