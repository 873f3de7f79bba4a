#pragma once
// The items lying in the level for the player to collect: coins, stars and dropped or produced
// items. It ages them each frame (a coin that expires leaves the next lower one), collects coins
// and stars under the pointer and the others on a click, and locks them for the tutorial. One
// per level, made, driven and deleted by the level session; while it exists the items and stars
// that effects carry land in it. Main thread only.

#include "core/foundation/TVec2.h"
#include "game/effects/flying/TFXHandOver.h"

#include <cstdint>
#include <memory>
#include <vector>

class TItem;

class TItemHolder : public TFXItemReceiver {
public:
    TItemHolder();
    // Deletes every item.
    ~TItemHolder() override;
    TItemHolder(const TItemHolder&) = delete;
    TItemHolder& operator=(const TItemHolder&) = delete;

    // An item at layer y, produced (the hints hear it) and locked while the holder is; nothing
    // without the resource manager.
    void AddItem(int32_t kind, bool passive, OC50::TVec2 position) override;
    // The same with a star of a payment's group.
    void AddBonusStar(int32_t groupSize, int32_t index, int32_t table, bool passive, OC50::TVec2 position) override;
    // Ages the items by the game timer's frame time and deletes the done ones; items added
    // meanwhile are aged in the same walk. Nothing while paused.
    void Update();
    // Highlights what lies under the point and collects the coins and stars among it; true when
    // another item lies there.
    bool UpdateHover(OC50::TVec2 point);
    // Collects the other items under the point; true when there was one.
    bool OnClick(OC50::TVec2 point);
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    // Every item, and every one added until UnlockAll.
    void LockAll();
    void UnlockAll();
    bool IsLocked() const { return m_locked; }

    // Null when there is none.
    TItem* GetFirstItem() const;
    // Whether the item of that serial (TItem::GetSerial) still lies here.
    bool Contains(uint64_t serial) const;
    // The first passive star at exactly that position whose group size, index and table are the
    // given ones; -1 for any of the three numbers matches any value.
    TItem* FindStar(OC50::TVec2 position, int32_t groupSize, int32_t index, int32_t table) const;
    bool IsEmpty() const;
    // Every item goes at once, as an expired one does (a level whose time is long over).
    void RemoveAll();
    // In the order they came; an entry may be null while the update walk runs.
    const std::vector<std::unique_ptr<TItem>>& GetItems() const { return m_items; }

private:
    void Append(std::unique_ptr<TItem> item, bool passive, OC50::TVec2 position);

    std::vector<std::unique_ptr<TItem>> m_items;
    // Not owned; as of the last hover test.
    std::vector<TItem*> m_hovered;
    bool m_paused = false;
    bool m_locked = false;
    // An update asked for while one runs (from an item's event) is not nested in it.
    bool m_updating = false;
};
