/*
 * Grows fruits in a fixed number of slots and hands the ripe ones to the waiter. Update steps the
 * fruits and fills an empty slot when the growth timer runs out; a finished task gives away the
 * first ripe fruit, which frees its slot for the next one. A null entry in the fruit array is what
 * marks a slot as empty.
 */
#include "game/world/stations/TTree.h"

#include "game/core/level/TLevelSession.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/game_utils.h"
#include "game/core/data/store_config.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/world/stations/TFruit.h"
#include "game/world/characters/TWaiter.h"

#include <algorithm>

// The clamped count is also the station's level and picks its configuration, so 0 slots gives a
// one-slot tree at level 1.
TTree::TTree(int32_t kind, int32_t fruitKind, int32_t slots)
    : TStation(std::clamp(slots, 1, kMaxSlots), 0), m_kind(kind), m_fruitKind(fruitKind),
      m_slots(std::clamp(slots, 1, kMaxSlots)) {
    LoadFromXml(GetStationConfig(kind, m_slots, 0, 0));
}

TTree::~TTree() = default;

void TTree::LoadFromXml(TDataElement element) {
    LoadPlaced(element);
    for (auto& fruit : m_fruits)
        fruit.reset();
    m_appearTime = RangedSeconds(element, "time_fruit_appear");
    // Starting from zero, the first update grows a fruit at once instead of after a full wait.
    m_growthTimer = 0.0f;
}

// Null for an empty slot and for one out of range alike.
TFruit* TTree::GetFruit(int32_t slot) const {
    return slot >= 0 && slot < m_slots ? m_fruits[static_cast<size_t>(slot)].get() : nullptr;
}

int32_t TTree::GetProducedItemMask() {
    if (m_kind == kTree01)
        return item::kFruit01;
    return m_kind == kTree02 ? item::kFruit02 : 0;
}

int32_t TTree::FindRipeSlot() const {
    for (int32_t slot = 0; slot < m_slots; ++slot)
        if (const TFruit* fruit = m_fruits[static_cast<size_t>(slot)].get(); fruit && fruit->IsRipe())
            return slot;
    return -1;
}

bool TTree::CanGiveItem(int32_t itemKind) { return itemKind == GetProducedItemMask() && FindRipeSlot() >= 0; }

void TTree::Update(float seconds) {
    for (int32_t slot = 0; slot < m_slots; ++slot)
        if (TFruit* fruit = m_fruits[static_cast<size_t>(slot)].get())
            fruit->Update(seconds);
    int32_t empty = -1;
    for (int32_t slot = 0; slot < m_slots && empty < 0; ++slot)
        if (!m_fruits[static_cast<size_t>(slot)])
            empty = slot;
    // A full tree keeps its timer where it is.
    if (empty < 0)
        return;
    // With an appear time of 2 seconds and frames of 0.5, the timer reaches 0 on the fourth frame
    // and the next fruit appears.
    m_growthTimer -= seconds;
    if (m_growthTimer > 0.0f)
        return;
    m_fruits[static_cast<size_t>(empty)] = std::make_unique<TFruit>(m_fruitKind, empty, m_slots);
    // Set, not added to: a long frame still grows one fruit and its excess is dropped.
    m_growthTimer = m_appearTime;
}

void TTree::OnClick() { EnqueueForWaiter(); }

bool TTree::HitTest(OC50::TVec2 point) { return HitTestAndHighlight(point); }

void TTree::StartTask() {
    TStation::StartTask();
    FinishTask();
}

void TTree::FinishTask() {
    const int32_t slot = FindRipeSlot();
    TWaiter* waiter = LevelWaiter();
    if (slot >= 0 && waiter) {
        std::unique_ptr<TFruit>& fruit = m_fruits[static_cast<size_t>(slot)];
        // The fruit leaves its slot only if the waiter takes it; otherwise it stays there, ripe.
        if (waiter->TakeItem(GetProducedItemMask())) {
            TLevelSession* session = TLevelSession::GetInstance();
            // The effect reads the fruit, so it must come before the reset. The layer is raised in
            // 64 bits so that the largest value cannot overflow.
            if (TEffectHolder* effects = session ? session->GetEffectHolder() : nullptr)
                effects->AddFruitGatherFx(fruit->GetType(), fruit->GetPosition(),
                                          SaturateToInt32(int64_t(fruit->GetLayer()) + 1));
            fruit.reset();
        } else {
            SignalTrayFull();
        }
    }
    TStation::FinishTask();
}
