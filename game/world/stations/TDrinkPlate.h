#pragma once
// One of the bar's drink plates (up to four, one per drink): the waiter goes to it to order its
// drink from the bartender. At the plate it plays its animation and joins the bar counter's
// queue; the bar blender then makes the drink and puts it on the counter's drink places. The
// station holder owns the plates. Main thread only.

#include "game/world/stations/TStation.h"

class TSpriteSystemElement;

class TDrinkPlate : public TStation {
public:
    // 16 to 19 (drink 1 to 4); loads "plate_lvl1" of the world's "o_drinkplate0<n>" file.
    explicit TDrinkPlate(int32_t kind);

    int32_t GetType() override { return m_kind; }
    void Update(float) override {}
    // Unless locked, the waiter is queued to the plate.
    void OnClick() override;
    // "plate" lifts a frame under the pointer and drops back as it leaves.
    bool HitTest(OC50::TVec2 point) override;
    void LoadFromXml(TDataElement element) override;
    // The plate's drink (0x200 to 0x800); 0 for a kind outside the four plates.
    int32_t GetProducedItemMask() override;
    bool CanGiveItem(int32_t) override { return false; }
    // "plate" plays unless it is playing, and the order goes to the bar at once.
    void StartTask() override;
    // The plate joins the bar counter's queue.
    void FinishTask() override;

private:
    int32_t m_kind;
    TSpriteSystemElement* m_plate = nullptr;
};
