#pragma once
// The juice bar: a table with up to three blenders and up to four juice places. The waiter brings
// a fruit; the first idle blender takes it, blends it and puts the juice on the first juice
// place, moving the juices there along; the waiter fetches juices from the places for the
// customers. An icon shows which fruits the level's trees bear. The station holder builds the
// engine when blenders are bought and drives it (update, hover, click, locks, searches) outside
// its list of stations; the engine drives its blenders and places. Main thread only.

#include "game/world/stations/TStation.h"
#include "game/core/data/game_tables.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TBlender;
class TGraphics;
class TItemTray;

class TBlenderEngine : public TStation {
public:
    // The most blenders and juice places the table has room for.
    static constexpr int32_t kMaxBlenders = bar::kBlenders;
    static constexpr int32_t kMaxPlaces = bar::kJuicePlaces;

    // The blenders' upgrade level and the numbers bought; a number outside the table's room is
    // held to it, so the blenders and places also stand where the held number puts them. Loads
    // "lvl1" of the world's "o_blenderengine" file, whatever the level, and its "icons".
    TBlenderEngine(int32_t level, int32_t blenderCount, int32_t placeCount);
    ~TBlenderEngine() override;

    int32_t GetType() override;
    // Every blender steps.
    void Update(float seconds) override;
    // A hovered place takes the click; else, unless locked, the engine is queued for the waiter.
    void OnClick() override;
    // The station part, placed and layered, then "time_blend_fruit01" and "time_blend_fruit02".
    void LoadFromXml(TDataElement element) override;
    // The engine's own polygon (its blenders' lids follow it), else the first juice place under
    // the point, which becomes the hovered place.
    bool HitTest(OC50::TVec2 point) override;
    int32_t GetProducedItemMask() override { return 0; }
    bool CanGiveItem(int32_t) override { return false; }
    // The waiter has arrived: the first idle blender takes one fruit from her; with all busy she
    // keeps it.
    void StartTask() override;

    // Seconds for the fruit kind; 0 for a kind without a time.
    float GetBlendTime(int32_t fruitKind) const;
    // No place reserved and one empty.
    bool CanPlaceJuice() const;
    // Onto the first place, the others moved along; the trophies count it.
    void PlaceJuice(int32_t juiceKind);
    // A place of the kind (34: any) and index (-1: any) that can give the item now.
    bool FindTray(int32_t kind, int32_t index, int32_t itemKind);
    // The engine, every blender and every place.
    void LockAll();
    void UnlockAll();
    // The engine when the kind is its own (any index); blenders and places by kind and index
    // (-1: any).
    void LockStation(int32_t kind, int32_t index);
    void UnlockStation(int32_t kind, int32_t index);

    int32_t GetBlenderCount() const { return static_cast<int32_t>(m_blenders.size()); }
    int32_t GetPlaceCount() const { return static_cast<int32_t>(m_places.size()); }
    // Null outside the blenders or places built.
    TBlender* GetBlender(int32_t index) const;
    TItemTray* GetPlace(int32_t index) const;
    // As of the last hover test.
    TItemTray* GetHoveredPlace() const { return m_hoveredPlace; }
    // Null when the file has no "icons".
    TGraphics* GetIcons() const { return m_icons.get(); }

    // The fruit icon of the world's engine file, the store's too: the second tree's icon when it
    // bears fruit, else the first tree's when it does, else none shown. Null, named in a
    // "Warning: " line, when the file has no "icons" graphics.
    static std::unique_ptr<TGraphics> MakeFruitIcons(int32_t fruits01, int32_t fruits02);

private:
    void SetLocks(int32_t kind, int32_t index, bool locked);

    std::vector<std::unique_ptr<TBlender>> m_blenders;
    std::vector<std::unique_ptr<TItemTray>> m_places;
    std::map<int32_t, float> m_blendTimes;
    TItemTray* m_hoveredPlace = nullptr;
    std::unique_ptr<TGraphics> m_icons;
};
