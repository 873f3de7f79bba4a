#pragma once
// The bartender's blender behind the bar: the bar counter hands it the queued drink plates one
// at a time; it blends the plate's drink for the drink's time with a progress bar while the
// bartender shows the blending, and puts the drink on the counter's drink places as soon as the
// counter can take it. The player never points at it or clicks it. The station holder owns it
// (listed) and hands it to the counter. Main thread only.

#include "game/world/stations/TStation.h"

#include <cstdint>

class TBarCounter;
class TDrinkPlate;
class TSpriteSystemElement;

class TBarBlender : public TStation {
public:
    enum EState : int32_t {
        kIdle = 0,
        // Blending drink 1 to 4.
        kBlendingFirst = 1,
        kBlendingLast = 4,
        // Idle like kIdle; never set by the blender itself.
        kIdleOther = 5,
    };
    static constexpr int32_t kDrinkCount = 4;

    // The upgrade level (the store word "bar_blender"); loads "lvl<level>" of the world's
    // "o_barblender" file.
    explicit TBarBlender(int32_t level);

    int32_t GetType() override;
    // Counts the blend down with the bar filling; a ready drink goes onto the counter once it can
    // take it.
    void Update(float seconds) override;
    // The station part, placed and layered, then "time_blend01" to "time_blend04", and idle.
    void LoadFromXml(TDataElement element) override;
    // Never: the bartender works it, not the player.
    bool HitTest(OC50::TVec2) override { return false; }
    int32_t GetProducedItemMask() override { return 0; }
    bool CanGiveItem(int32_t) override { return false; }
    // Only while idle: the order's drink starts blending and the bartender blends; an order of
    // no known drink finishes at once.
    void StartTask() override;
    // A blended drink onto the counter, the plate leaves the queue, the bartender's ready gesture
    // when nothing else waits, and idle again.
    void FinishTask() override;

    // The plate to serve; null ends the work at once.
    void SetOrder(TDrinkPlate* plate);
    void SetState(int32_t state);
    // Neither idle state.
    bool IsBusy() const { return m_state != kIdle && m_state != kIdleOther; }
    // The counter the drinks go onto (the counter sets itself); null: they wait here.
    void SetCounter(TBarCounter* counter) { m_counter = counter; }

    int32_t GetState() const { return m_state; }
    float GetTimeLeft() const { return m_timeLeft; }
    // Seconds for drink 1 to 4; 0 for any other number.
    float GetBlendTime(int32_t drink) const;
    TDrinkPlate* GetOrder() const { return m_order; }

private:
    static bool IsBlending(int32_t state) { return state >= kBlendingFirst && state <= kBlendingLast; }

    int32_t m_state = kIdle;
    float m_timeLeft = 0.0f;
    float m_blendTimes[kDrinkCount + 1] = {};
    TDrinkPlate* m_order = nullptr;
    TBarCounter* m_counter = nullptr;
    TSpriteSystemElement* m_blender = nullptr;
};
