#pragma once
// A seagull flying by at a random height; one random depth makes a far gull smaller, slower and
// deeper in the same proportion. Its "direction" is fixed and multiplies its speed.

#include "game/world/scenery/TSceneryPass.h"

class TSeagull : public TSceneryPass {
public:
    // Loads the element and starts the first pass.
    explicit TSeagull(TDataElement element);

    // The object part, "direction", the graphics and the pass's ranges and ends, then a pass.
    void LoadFromXml(TDataElement element) override;
    // Depth (speed, scale, layer), height, then wait, from three random numbers.
    void Reset() override;

private:
    OC50::TVec2 m_speedRange;
    OC50::TVec2 m_heightRange;
    OC50::TVec2 m_scaleRange;
    OC50::TVec2 m_layerRange;
    OC50::TVec2 m_appearRange;
    float m_startX = 0.0f;
    float m_endX = 0.0f;
};
