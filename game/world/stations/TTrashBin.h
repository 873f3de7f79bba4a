#pragma once
// The trash bin: the waiter empties her whole tray into it. It also carries the bar's attention
// signal: when a station cannot hand the waiter an item because her tray is full, the bin pulses
// once in size to show where to make room.

#include "game/core/runtime/TSwell.h"
#include "game/world/stations/TStation.h"

class TTrashBin : public TStation {
public:
    // Loads "lvl1" of the world's "o_trashbin" file.
    TTrashBin();

    int32_t GetType() override;
    // The pulse, while one runs.
    void Update(float seconds) override;
    void OnClick() override;
    // "station" opens under the pointer.
    bool HitTest(OC50::TVec2 point) override;
    // The station part, "blink_max_scale" and "blink_speed", then placed and layered.
    void LoadFromXml(TDataElement element) override;
    int32_t GetProducedItemMask() override { return 0; }
    bool CanGiveItem(int32_t) override { return false; }
    // The throw (sound and animation) unless it still plays; the tray is emptied at once.
    void StartTask() override;
    void FinishTask() override;
    // Starts a pulse unless one runs. A speed that is not above 0 never ends one: no pulse then.
    void Blink() override;

    float GetScale() const { return m_swell.GetScale(); }
    // 0 idle, +1 growing, -1 shrinking.
    int32_t GetBlinkDirection() const { return m_swell.GetDirection(); }

private:
    TSwell m_swell;
    TSpriteSystemElement* m_hover = nullptr;
};
