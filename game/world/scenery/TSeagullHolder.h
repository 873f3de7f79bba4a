#pragma once
// The seagulls of a scenery file.

#include "game/world/scenery/TSceneryHolder.h"

class TSeagullHolder : public TSceneryHolder {
public:
    // One seagull per child element; none for a null element.
    explicit TSeagullHolder(TDataElement element);
};
