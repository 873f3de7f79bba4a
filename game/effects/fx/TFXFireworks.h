#pragma once
// The salute's rocket: a particle effect that rises with a sideways wobble and, once it has risen
// more than its height, bursts into the description's burst effects, once for every guest seated
// at a table, and cheers those guests (mood, a coin, their spray) through the level's guest slot.
// It is done once the last burst effect has ended, on the UI timer. The burst list is copied when
// it is made, so a reload of the configuration cannot pull it away. A description without
// "rocket" (or one whose rocket cannot rise to its height) bursts at its first update; without
// "fireworks" it bursts into nothing; both still cheer (logged).

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/effects/fx/TFXGameEffect.h"
#include "game/effects/sprites/TFxSprite.h"

#include <list>
#include <memory>
#include <vector>

#include "game/core/data/data_element.h"

class TFXFireworks : public TFXGameEffect {
public:
    enum EState : int32_t { kRising = 0, kBursting = 1 };
    // The rocket and the bursts draw over the level.
    static constexpr int32_t kLayerBase = 4000;
    // Burst children beyond this many are left out (logged): each is made once per guest.
    static constexpr size_t kMaxBursts = 32;
    // The highest a rocket climbs (px) and its slowest climb (px a second): it must burst soon.
    static constexpr float kMaxHeight = 2000.0f;
    static constexpr float kMinSpeed = 50.0f;

    struct TBurst {
        OC50::TVec2 offset;
        OC50::TString effect;
        int32_t layer = 0;
    };

    TFXFireworks(OC50::TVec2 position, TDataElement description);
    ~TFXFireworks() override;

    void Update() override;

    int32_t GetState() const { return m_state; }
    OC50::TVec2 GetStart() const { return m_start; }
    OC50::TVec2 GetPosition() const { return m_position; }
    float GetPhase() const { return m_phase; }
    const TFxSpritePtr& GetRocket() const { return m_rocket; }
    const std::list<std::unique_ptr<TFXGameEffect>>& GetBursts() const { return m_bursts; }

private:
    void Burst();

    TFxSpritePtr m_rocket;
    std::vector<TBurst> m_burstList;
    std::list<std::unique_ptr<TFXGameEffect>> m_bursts;
    int32_t m_state = kRising;
    OC50::TVec2 m_start;
    float m_height = -1.0f;
    float m_speed = 0.0f;
    float m_amplitude = 0.0f;
    float m_period = 0.0f;
    OC50::TVec2 m_position;
    float m_phase = 0.0f;
};
