#pragma once
// The table of one of the two monkeys: the monkey sitting there is what the player hovers and
// clicks, and on the waiter's arrival she hands it the item it waits for. Both tables are always
// built; an empty one is never hit.

#include "game/world/stations/TStation.h"

class TMonkeyTable : public TStation {
public:
    // Loads "lvl<level>" of the world's "o_monkeytable<index + 1>" file.
    TMonkeyTable(int32_t index, int32_t level);

    int32_t GetType() override;
    void Update(float) override {}
    void OnClick() override;
    // Only through its monkey, which lights itself; the table's own graphics never light.
    bool HitTest(OC50::TVec2 point) override;
    void LoadFromXml(TDataElement element) override;
    int32_t GetProducedItemMask() override { return 0; }
    bool CanGiveItem(int32_t) override { return false; }
    void StartTask() override;
    void FinishTask() override;
};
