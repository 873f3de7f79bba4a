#pragma once
// The water cooler: hands the waiter a glass of water when one stands ready, then refills the
// glass for "time_work" seconds, showing the fill on its progress bar. Every level starts with a
// full glass. With a full tray she says so and the trash bin pulses; the glass stays.

#include "game/world/stations/TStation.h"

class TCooler : public TStation {
public:
    enum EState : int32_t { kRefilling = 0, kReady = 1 };

    // Loads "lvl<level>" of the world's "o_cooler" file.
    explicit TCooler(int32_t level);

    int32_t GetType() override;
    // The refill, while one runs.
    void Update(float seconds) override;
    void OnClick() override;
    // "cooler" opens under the pointer while a glass stands ready.
    bool HitTest(OC50::TVec2 point) override;
    // The station part, placed and layered, then "time_work", and a full glass.
    void LoadFromXml(TDataElement element) override;
    int32_t GetProducedItemMask() override;
    // Water, whether or not a glass stands ready.
    bool CanGiveItem(int32_t itemKind) override;
    void StartTask() override;
    // A ready glass goes onto her tray; a refilling cooler gives nothing. Finished either way.
    void FinishTask() override;

    void SetState(int32_t state);
    int32_t GetState() const { return m_state; }
    float GetTimeLeft() const { return m_timeLeft; }

private:
    int32_t m_state = kReady;
    float m_workTime = 0.0f;
    float m_timeLeft = 0.0f;
    TSpriteSystemElement* m_hover = nullptr;
};
