#pragma once
// What the soda stand and the ice-cream stand share: a stand hands the waiter its item, as many
// as she wants, while her tray has room; with a full tray she says so and the trash bin pulses.

#include "game/world/stations/TStation.h"

class TStandStation : public TStation {
public:
    int32_t GetType() override { return m_kind; }
    void Update(float) override {}
    void OnClick() override;
    // "station" opens under the pointer.
    bool HitTest(OC50::TVec2 point) override;
    void LoadFromXml(TDataElement element) override;
    int32_t GetProducedItemMask() override { return m_item; }
    bool CanGiveItem(int32_t itemKind) override { return itemKind == m_item; }
    // With room on the tray: the "main" animation unless it plays, and the item; with a full
    // tray the tray-full signal and no "finished".
    void StartTask() override;
    void FinishTask() override;

protected:
    // Loads "lvl1" of the kind's file.
    TStandStation(int32_t kind, int32_t item);

private:
    int32_t m_kind;
    int32_t m_item;
    TSpriteSystemElement* m_hover = nullptr;
};
