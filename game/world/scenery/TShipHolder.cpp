#include "game/world/scenery/TShipHolder.h"

#include "game/world/scenery/TShip.h"

TShipHolder::TShipHolder(const TiXmlElement* element) { BuildEach<TShip>(element); }
