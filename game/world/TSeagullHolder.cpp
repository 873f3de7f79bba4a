/*
 * Builds the holder's gulls from the given element.
 */
#include "game/world/TSeagullHolder.h"

#include "game/world/TSeagull.h"

TSeagullHolder::TSeagullHolder(const TiXmlElement* element) { BuildEach<TSeagull>(element); }
