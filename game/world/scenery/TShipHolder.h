#pragma once
// The ships of a scenery file.

#include "game/world/scenery/TSceneryHolder.h"

class TShipHolder : public TSceneryHolder {
public:
    // One ship per child element; none for a null element.
    explicit TShipHolder(TDataElement element);
};
