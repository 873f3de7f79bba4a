#pragma once
// The bar counter: the decor the bartender works behind, with up to four drink places along its
// front and the queue of drink plates the waiter has ordered at. It hands the queued plates one
// at a time to the idle bar blender and takes the finished drinks onto its places, moving the
// drinks there along; the waiter fetches them from the places. The counter itself is never
// pointed at: only its places are. The station holder builds it in every level and drives it
// (update, hover, click, locks, searches) outside its list. Main thread only.

#include "game/world/stations/TInteriorObject.h"
#include "game/core/data/game_tables.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class TBarBlender;
class TDrinkPlate;
class TItemTray;

class TBarCounter : public TInteriorObject {
public:
    static constexpr int32_t kMaxPlaces = bar::kDrinkPlaces;

    // The bar blender (owned by the station holder; may be null), the counter's look (the store
    // word "furniture") and its number of drink places, held to 0..4.
    TBarCounter(TBarBlender* barBlender, int32_t level, int32_t placeCount);
    ~TBarCounter() override;

    // Hands the first queued plate to the bar blender once it is idle.
    void Update(float seconds) override;
    // The hovered place's click, when one is hovered.
    void OnClick() override;
    // Only the places: the first one under the point becomes the hovered place, the others go
    // dark.
    bool HitTest(OC50::TVec2 point) override;

    // The plate's task is queued and the plate joins the end of the queue (once per order).
    void AddOrder(TDrinkPlate* plate);
    // No place but the last is reserved; never without places.
    bool CanPlaceDrink() const;
    // Onto the first place, the others moved along (the last one's drink goes with every place
    // full); the trophies count it.
    void PlaceDrink(int32_t drinkKind);
    bool IsQueueEmpty() const { return m_queue.empty(); }
    // A place of the kind (34: any) and index (-1: any) that can give the item now.
    bool FindTray(int32_t kind, int32_t index, int32_t itemKind);
    // The counter and every place.
    void LockAll();
    void UnlockAll();
    // The counter when the kind is its own (any index); places by kind and index (-1: any).
    void LockStation(int32_t kind, int32_t index);
    void UnlockStation(int32_t kind, int32_t index);

    int32_t GetPlaceCount() const { return static_cast<int32_t>(m_places.size()); }
    // Null outside the places built.
    TItemTray* GetPlace(int32_t index) const;
    // As of the last hover test.
    TItemTray* GetHoveredPlace() const { return m_hoveredPlace; }
    TBarBlender* GetBarBlender() const { return m_barBlender; }
    const std::deque<TDrinkPlate*>& GetQueue() const { return m_queue; }

private:
    void SetLocks(int32_t kind, int32_t index, bool locked);

    std::deque<TDrinkPlate*> m_queue;
    TBarBlender* m_barBlender;
    std::vector<std::unique_ptr<TItemTray>> m_places;
    TItemTray* m_hoveredPlace = nullptr;
};
