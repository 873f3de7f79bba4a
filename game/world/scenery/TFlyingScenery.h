#pragma once
// The third world's flying scenery: during a level it takes off, floats up and down at its
// altitude while the level runs and lands in the level's last seconds, and the ships and
// seagulls rise and fall with it. Outside a level it stays landed and reads no settings.

#include "core/foundation/TVec2.h"

#include <cstdint>
#include <memory>

class TGraphics;
#include "game/core/data/data_element.h"

class TFlyingScenery {
public:
    enum EState : int32_t {
        kTakeOff = 0,
        kFlight = 1,
        kLanding = 2,
        kLanded = 3,
    };

    // Landed at offset (0, 0); loads the element; in a level, takes off.
    explicit TFlyingScenery(TDataElement element);
    virtual ~TFlyingScenery();
    TFlyingScenery(const TFlyingScenery&) = delete;
    TFlyingScenery& operator=(const TFlyingScenery&) = delete;

    // The graphics from "graphics"; in a level, one of the settings of "settings_upgraded" (the
    // wall fully upgraded) or "settings_base", picked at random.
    void Load(TDataElement element);
    // Stored in every case; take-off starts the scrolling, landed stops it when it comes from
    // landing.
    void SetState(int32_t state);
    // Each phase ends once the offset reaches or passes its target in its direction, and a
    // phase time of 0 gets there at once; a shake period of 0 does not shake.
    void Update(float seconds);

    const OC50::TVec2& GetOffset() const { return m_offset; }
    int32_t GetState() const { return m_state; }
    // Null without a "graphics" element.
    TGraphics* GetGraphics() const { return m_graphics.get(); }

private:
    void ReadSettings(TDataElement root);

    std::unique_ptr<TGraphics> m_graphics;
    float m_takeOffTime = 0.0f;
    float m_landingTime = 0.0f;
    float m_altitude = 0.0f;
    float m_flightSpeed = 0.0f;
    float m_shakeAmplitude = 0.0f;
    float m_shakePeriod = 0.0f;
    OC50::TVec2 m_offset{0.0f, 0.0f};
    float m_phase = 0.0f;
    int32_t m_state = kLanded;
};
