#include "game/world/scenery/TSeagullHolder.h"

#include "game/world/scenery/TSeagull.h"

TSeagullHolder::TSeagullHolder(const TiXmlElement* element) { BuildEach<TSeagull>(element); }
