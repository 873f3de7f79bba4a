#pragma once
// The fireworks bought in the store: they charge as the player collects the stars paying guests
// leave, and once the level's star bonus is full they are ready (a new picture, a sound, a
// sparkle, a slow glowing pulse). The waiter lights them and they go off over the bar: the
// guests are sprayed and drop coins, the bonus is spent, the "use_salute" task and the trophy
// counter go up; some seconds later the sprays stop and the charging starts over. The station
// holder owns it. Main thread only.

#include "game/world/items/TGlowFade.h"
#include "game/world/stations/TStation.h"

#include <cstdint>

class TSpriteSystemElement;

class TSalute : public TStation {
public:
    enum EState : int32_t { kCharging = 0, kReady = 1, kNotLoaded = 2 };

    // The upgrade level (the store word "salute"), which also picks the fireworks; loads
    // "lvl<level>" of the world's "o_salute" file and the root's glow and spray times.
    explicit TSalute(int32_t level);

    int32_t GetType() override;
    // Charging: the sprays' end and the charge meter; ready: the glow's pulse.
    void Update(float seconds) override;
    // Only while ready: the waiter is queued to light it, and the glow goes off.
    void OnClick() override;
    // The station part, the charge meter shown, placed and layered, and charging.
    void LoadFromXml(TDataElement element) override;
    // Only while ready; the glow holds steady under the pointer.
    bool HitTest(OC50::TVec2 point) override;
    int32_t GetProducedItemMask() override { return 0; }
    bool CanGiveItem(int32_t) override { return false; }
    // The waiter has lit it: it goes off at once.
    void StartTask() override;
    // Only while ready: the fireworks, and charging again.
    void FinishTask() override;

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state);
    void SetGlowPhase(int32_t phase);

    int32_t GetGlowPhase() const { return m_glow.GetPhase(); }
    float GetGlowLevel() const { return m_glow.GetValue(); }
    float GetGlowTimer() const { return m_glow.GetTimer(); }
    float GetSprayTimer() const { return m_sprayTimer; }

private:
    int32_t m_state = kNotLoaded;
    float m_activeTime = 0.0f;
    float m_sprayTimer = 0.0f;
    bool m_glowWanted = false;
    TGlowFade m_glow;
    TSpriteSystemElement* m_empty = nullptr;
    TSpriteSystemElement* m_ready = nullptr;
    TSpriteSystemElement* m_sparkle = nullptr;
};
