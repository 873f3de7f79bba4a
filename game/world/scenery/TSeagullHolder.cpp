/*
 * Builds one TSeagull per child element through the base holder's template.
 */
#include "game/world/scenery/TSeagullHolder.h"

#include "game/world/scenery/TSeagull.h"

TSeagullHolder::TSeagullHolder(TDataElement element) { BuildEach<TSeagull>(element); }
