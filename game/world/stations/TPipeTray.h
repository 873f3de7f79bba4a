#pragma once
// One of the three trays of pipes: the waiter puts a pipe of the tray's number into a drink,
// juice or coconut she carries, an ordered combination first. Unbought trays are decor spots.

#include "game/world/stations/TStation.h"

class TPipeTray : public TStation {
public:
    // 20, 21 or 22 (pipe 1, 2, 3); loads "lvl1" of the world's "o_pipetray0<n>" file.
    explicit TPipeTray(int32_t kind);

    int32_t GetType() override { return m_kind; }
    void Update(float) override {}
    void OnClick() override;
    // "tray" opens under the pointer.
    bool HitTest(OC50::TVec2 point) override;
    void LoadFromXml(TDataElement element) override;
    // The pipe's bits.
    int32_t GetProducedItemMask() override;
    bool CanGiveItem(int32_t) override { return false; }
    // The "main" animation unless it plays, then the pipe at once.
    void StartTask() override;
    // The tray item the waiter finds for this pipe gets it; nothing without one.
    void FinishTask() override;

private:
    int32_t m_kind;
    TSpriteSystemElement* m_hover = nullptr;
};
