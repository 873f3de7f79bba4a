#pragma once
// A graphics group (the combo banner) that fades in, floats up or down at its speed for its
// flight time, fades out and is done once hidden, on the UI timer. The element holds
// "direction", "speed", "time_fly" and the group as its child "graphics"; without that child it
// is done at once (logged).

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/effects/fx/TFXGameEffect.h"

#include <memory>

#include "game/core/data/data_element.h"
class TGraphics;

class TFXFlyGraphics : public TFXGameEffect {
public:
    static constexpr int32_t kGraphicsLayer = 4000;

    TFXFlyGraphics(OC50::TVec2 position, TDataElement element);
    ~TFXFlyGraphics() override;

    void Update() override;
    // "up" -1, "down" +1, anything else 0.
    static float ParseDirection(const OC50::TString& text);
    // Null without a "graphics" child.
    TGraphics* GetGraphics() const { return m_graphics.get(); }

    float GetDirection() const { return m_direction; }
    OC50::TVec2 GetPosition() const { return m_position; }

private:
    std::unique_ptr<TGraphics> m_graphics;
    float m_direction = 0.0f;
    float m_speed = 0.0f;
    OC50::TVec2 m_position;
    float m_flightTime = 0.0f;
};
