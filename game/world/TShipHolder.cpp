/*
 * Builds the holder's ships from the given element.
 */
#include "game/world/TShipHolder.h"

#include "game/world/TShip.h"

TShipHolder::TShipHolder(const TiXmlElement* element) { BuildEach<TShip>(element); }
