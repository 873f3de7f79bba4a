/*
 * Owns the level's collectable items and drives them from arrival to deletion. Append takes an
 * item in, UpdateHover and OnClick collect it, which only marks it done, and Update ages the items
 * and deletes the done ones. While Update walks, m_items can hold null slots, so the other loops
 * over it must allow for them. m_hovered points into the same items without owning them and has to
 * lose an entry before that item is deleted.
 */
#include "game/world/items/TItemHolder.h"

#include "core/sprites/TSprite.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/world/items/TBonusStar.h"
#include "game/world/items/TItem.h"

#include <algorithm>

TItemHolder::TItemHolder() { TFXHandOver::SetLevelItems(this); }

// The body runs before the members are destroyed, so the hand-over is told first, while the items
// still exist.
TItemHolder::~TItemHolder() { TFXHandOver::ClearLevelItems(this); }

void TItemHolder::AddItem(int32_t kind, bool passive, OC50::TVec2 position) {
    if (!TResourceManager::GetInstance())
        return;
    Append(std::make_unique<TItem>(position, kind), passive, position);
}

void TItemHolder::AddBonusStar(int32_t groupSize, int32_t index, int32_t table, bool passive, OC50::TVec2 position) {
    if (!TResourceManager::GetInstance())
        return;
    Append(std::make_unique<TBonusStar>(position, groupSize, index, table), passive, position);
}

void TItemHolder::Append(std::unique_ptr<TItem> item, bool passive, OC50::TVec2 position) {
    TItem* added = item.get();
    added->SetPassive(passive);
    // In the holder an item lies at its own height, behind what is carried there.
    added->SetLayer(OC50::SaturateToInt32(position.y));
    // Stored before its production is reported, so whoever looks into the holder on that event
    // finds it. `added` stays valid, as the vector moves only the owning pointers.
    m_items.push_back(std::move(item));
    added->SetState(TItem::kProduced);
    if (m_locked)
        added->Lock();
}

void TItemHolder::Update() {
    if (m_paused || m_updating)
        return;
    m_updating = true;
    const float seconds = TGlobals::GetInstance()->GetGameTimer().GetDelta();
    // Kept items close up behind the walk; items appended meanwhile land past it and are reached
    // later in the same walk.
    size_t kept = 0;
    // The size is read again each turn because an expiring coin appends here. With A, an expired
    // gold coin and C, the silver coin lands at index 3, C moves to slot 1, the silver coin to
    // slot 2, and three items remain.
    for (size_t i = 0; i < m_items.size(); ++i) {
        TItem* item = m_items[i].get();
        item->Update(seconds);
        if (item->IsDone()) {
            m_hovered.erase(std::remove(m_hovered.begin(), m_hovered.end(), item), m_hovered.end());
            m_items[i].reset();
            continue;
        }
        if (kept != i)
            m_items[kept] = std::move(m_items[i]);
        ++kept;
    }
    m_items.resize(kept);
    m_updating = false;
}

bool TItemHolder::UpdateHover(OC50::TVec2 point) {
    m_hovered.clear();
    // By index: a collected item's event may add items, which are tested in this walk too.
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Every item is tested, with no early exit, because HitTest also switches off the
        // highlight of those not under the point.
        TItem* item = m_items[i].get();
        if (!item || !item->HitTest(point))
            continue;
        const int32_t kind = item->GetType();
        if ((kind & TItem::kCoinMask) || (kind & TItem::kStarMask))
            item->OnClick();
        else
            m_hovered.push_back(item);
    }
    return !m_hovered.empty();
}

bool TItemHolder::OnClick(OC50::TVec2 point) {
    // Coins and stars under the point are collected by this call already and do not count in the
    // result.
    UpdateHover(point);
    // A copy: an item's event may run another hover test.
    const std::vector<TItem*> hovered = m_hovered;
    for (TItem* item : hovered)
        item->OnClick();
    return !hovered.empty();
}

void TItemHolder::LockAll() {
    for (const auto& item : m_items)
        if (item)
            item->Lock();
    m_locked = true;
}

void TItemHolder::UnlockAll() {
    for (const auto& item : m_items)
        if (item)
            item->Unlock();
    m_locked = false;
}

TItem* TItemHolder::GetFirstItem() const {
    for (const auto& item : m_items)
        if (item)
            return item.get();
    return nullptr;
}

bool TItemHolder::Contains(uint64_t serial) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [serial](const std::unique_ptr<TItem>& item) { return item && item->GetSerial() == serial; });
}

TItem* TItemHolder::FindStar(OC50::TVec2 position, int32_t groupSize, int32_t index, int32_t table) const {
    const auto fits = [](int32_t wanted, int32_t value) { return wanted == -1 || wanted == value; };
    for (const auto& item : m_items) {
        // Only a payment's star knows its group.
        auto* star = dynamic_cast<TBonusStar*>(item.get());
        if (!star || !(star->GetType() & TItem::kStarMask) || !star->IsPassive())
            continue;
        // Compared exactly, so the caller must pass the very position the star has; a nearby one
        // finds nothing.
        const OC50::TVec2& at = star->GetPosition();
        if (at.x == position.x && at.y == position.y && fits(groupSize, star->GetGroupSize()) &&
            fits(index, star->GetIndex()) && fits(table, star->GetTable()))
            return item.get();
    }
    return nullptr;
}

// Asks for a live entry, not the vector's size, which still counts slots emptied during the walk.
bool TItemHolder::IsEmpty() const { return GetFirstItem() == nullptr; }

void TItemHolder::RemoveAll() {
    m_hovered.clear();
    // Inside the update walk the walk deletes them.
    if (m_updating) {
        // Items still ahead go in this walk, those it has passed in the next Update.
        for (const auto& item : m_items)
            if (item)
                item->SetDone(true);
        return;
    }
    std::vector<std::unique_ptr<TItem>> items = std::move(m_items);
    m_items.clear();
}
