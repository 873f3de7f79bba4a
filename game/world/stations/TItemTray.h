#pragma once
// A place where a finished item waits for the waiter: the juice places of the blender engine and
// the drink places of the bar counter. Its owner puts items down (moving the ones there along,
// ShiftIn); the player clicks the place or its item and the waiter fetches the item onto her
// tray. A click reserves the place until she has been there, so that the owner puts nothing new
// on a place she is about to empty. The owner builds, steps and deletes its places; the item on
// a place belongs to the place (it is in no item holder and never collected by a click of its
// own). Main thread only.

#include "game/world/stations/TStation.h"

#include <cstdint>
#include <memory>
#include <span>

class TItem;
class TSpriteSystemElement;

class TItemTray : public TStation {
public:
    // Kind 12 (juice place) or 15 (drink place) and its index among the owner's places, from 0.
    // A juice place stands where "position%02d" numbered by `placeCount` (the owner's number of
    // places) puts it; a drink place where its element's "position" does. Loads "tray%02d_lvl1"
    // of the owner's file.
    TItemTray(int32_t kind, int32_t index, int32_t placeCount);
    ~TItemTray() override;

    int32_t GetType() override { return m_kind; }
    void Update(float) override {}
    // Unless locked: the place is reserved and queued for the waiter.
    void OnClick() override;
    // The place's polygon, or its item's: pointing at the item counts as pointing at the place.
    bool HitTest(OC50::TVec2 point) override;
    // The station part, the place's position (a juice place's by the number of places), and the
    // item's offset, scale and layer offset from a child "item".
    void LoadFromXml(TDataElement element) override;
    // The item's kind; 0 while empty.
    int32_t GetProducedItemMask() override;
    bool CanGiveItem(int32_t itemKind) override;
    // The waiter's visit ends at once.
    void StartTask() override;
    // The item onto her tray when it has room (else the tray-full signal and the item stays); the
    // reservation ends either way.
    void FinishTask() override;

    // Replaces what the place shows; 0 empties it. "fx_item" plays while an item waits.
    void SetItem(int32_t itemKind);
    bool IsReserved() const { return m_reserved; }
    // Null while empty.
    TItem* GetItem() const { return m_item.get(); }

    // Puts the item on the first place: the items on the leading full places move one place
    // along, each with the waiter's pick-ups queued for it (and her walk there), and with every
    // place full the last one's item and pick-ups are dropped. The juice bar and the bar counter
    // both place their items this way. No places: nothing happens.
    static void ShiftIn(std::span<const std::unique_ptr<TItemTray>> places, int32_t itemKind);
    // Of the places under the point (none when `allowHit` is false), the one standing nearest it
    // is hit: an item's area may reach over a neighbouring place. Every other one is tested far
    // away, so that one glow at most stays on. Answers the hit place, or null.
    static TItemTray* HoverNearest(std::span<const std::unique_ptr<TItemTray>> places, OC50::TVec2 point,
                                   bool allowHit);
    // Whether a place of the kind (34: any) and index (-1: any) can give the item now.
    static bool AnyCanGive(std::span<const std::unique_ptr<TItemTray>> places, int32_t kind, int32_t index,
                           int32_t itemKind);
    // Locks or unlocks the places of the kind and index (-1: any).
    static void SetLocksOf(std::span<const std::unique_ptr<TItemTray>> places, int32_t kind, int32_t index,
                           bool locked);

    // The "position%02d" attribute numbered by `count`, as a place or a blender stands by the
    // number of its kind the bar has; without it the fallback, with a "Warning: " line naming
    // the owner.
    static OC50::TVec2 PositionForCount(TDataElement element, int32_t count, OC50::TVec2 fallback,
                                        const char* owner, int32_t index);

private:
    // Every pick-up of `from` goes to `to`, or is dropped with `to` null.
    static void MovePickUps(TItemTray& from, TItemTray* to);

    int32_t m_kind;
    int32_t m_placeCount;
    std::unique_ptr<TItem> m_item;
    OC50::TVec2 m_itemOffset{0.0f, 0.0f};
    OC50::TVec2 m_itemScale{1.0f, 1.0f};
    int32_t m_itemLayerOffset = 1;
    bool m_reserved = false;
    TSpriteSystemElement* m_fx = nullptr;
};
