#pragma once
// A ship crossing the sea, left or right at random on each pass.

#include "game/world/scenery/TSceneryPass.h"

class TShip : public TSceneryPass {
public:
    // Loads the element and starts the first pass.
    explicit TShip(TDataElement element);

    // The object part, the graphics and the pass's ranges and ends, then a pass.
    void LoadFromXml(TDataElement element) override;
    // Speed, side (right only above 0.5) and wait, from three random numbers in that order.
    void Reset() override;

private:
    OC50::TVec2 m_speedRange;
    OC50::TVec2 m_appearRange;
    OC50::TVec2 m_startPosition;
    OC50::TVec2 m_endPosition;
};
