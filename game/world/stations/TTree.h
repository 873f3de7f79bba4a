#pragma once
// A fruit tree: it grows fruit of one kind in up to three slots, one new fruit per appear time,
// lowest empty slot first; the waiter picks the ripe fruit of the lowest slot onto her tray. A
// tree without a ripe fruit gives nothing.

#include "game/world/stations/TStation.h"
#include "game/core/data/game_tables.h"

#include <array>
#include <memory>

class TFruit;

class TTree : public TStation {
public:
    static constexpr int32_t kMaxSlots = bar::kTreeSlots;

    // Kind 5 or 6, fruit kind 7 or 8, and the slots in use, which are also its level: a count
    // outside 1 to 3 is held to it, so the slots and the fruits' places follow the held count.
    TTree(int32_t kind, int32_t fruitKind, int32_t slots);
    ~TTree() override;

    int32_t GetType() override { return m_kind; }
    // The fruits age; an empty slot is filled once the growth timer runs out.
    void Update(float seconds) override;
    void OnClick() override;
    bool HitTest(OC50::TVec2 point) override;
    // The station part, placed and layered; the slots emptied, "time_fruit_appear", and the
    // first fruit at the next update.
    void LoadFromXml(TDataElement element) override;
    int32_t GetProducedItemMask() override;
    // Its own fruit while a ripe one hangs.
    bool CanGiveItem(int32_t itemKind) override;
    // Picking takes no time.
    void StartTask() override;
    // The lowest ripe fruit onto the tray, with its gathering effect; with a full tray it stays
    // and the tray-full signal shows.
    void FinishTask() override;

    int32_t GetSlotCount() const { return m_slots; }
    // Null for an empty slot or one outside the slots in use.
    TFruit* GetFruit(int32_t slot) const;

private:
    // The lowest slot in use holding a ripe fruit; -1 for none.
    int32_t FindRipeSlot() const;

    std::array<std::unique_ptr<TFruit>, kMaxSlots> m_fruits;
    int32_t m_kind;
    int32_t m_fruitKind;
    int32_t m_slots;
    float m_appearTime = 0.0f;
    float m_growthTimer = 0.0f;
};
