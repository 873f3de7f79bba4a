/*
 * Builds one TShip per child element through the base holder's template.
 */
#include "game/world/scenery/TShipHolder.h"

#include "game/world/scenery/TShip.h"

TShipHolder::TShipHolder(TDataElement element) { BuildEach<TShip>(element); }
