#pragma once
// A customer's table: a click sends the waiter there, and on her arrival she serves the guest
// seated at it whatever it waits for first: water she carries, the menu, the bill, or the
// ordered item. The table makes nothing itself; the station holder builds one per customer line.

#include "game/world/stations/TStation.h"

class TTable : public TStation {
public:
    // Loads "lvl<level>" of the world's "o_table<index + 1>" file.
    TTable(int32_t index, int32_t level);

    int32_t GetType() override;
    void Update(float) override {}
    void OnClick() override;
    // The seated guest's order cloud lights with the table.
    bool HitTest(OC50::TVec2 point) override;
    // Placed and layered once its graphics are made.
    void LoadFromXml(TDataElement element) override;
    int32_t GetProducedItemMask() override { return 0; }
    bool CanGiveItem(int32_t) override { return false; }
    // Serving takes no time at the table: the task finishes at once.
    void StartTask() override;
    void FinishTask() override;
};
