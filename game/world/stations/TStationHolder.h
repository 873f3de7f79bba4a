#pragma once
// Every station of a level and the decor that stands among them, built in a fixed order from the
// level's store state and its customer lines. Each frame it updates them, highlights the first
// one under the pointer and passes a click to it; the tutorial hints lock, unlock and query them
// through it. One per level, made, driven and deleted by the level session. Main thread only.

#include "core/foundation/TVec2.h"
#include "game/core/player/TStoreState.h"
#include "game/core/data/game_tables.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBarCounter;
class TBlenderEngine;
class TObject;
class TStation;

class TStationHolder {
public:
    // Kind code meaning any kind in FindStation.
    static constexpr int32_t kAnyKind = 34;
    static constexpr int32_t kAnyIndex = -1;
    // The most drink plates and ice boxes the bar has room for.
    static constexpr int32_t kMaxDrinkPlates = bar::kDrinkPlates;
    static constexpr int32_t kMaxIceBoxes = bar::kIceBoxes;

    // Makes the object of a build step: the kind, its level, its index and the layout the
    // configuration lookup takes. Null leaves the step to the holder.
    using TKindMaker = std::function<TObject*(int32_t kind, int32_t level, int32_t index, int32_t layout)>;
    // Asked first at every step but the tables' and the bar counter's: tests put kinds of their
    // own in a step's place through it.
    static void SetKindMaker(TKindMaker maker);

    // Builds the stations of the running session's store state and level.
    TStationHolder();
    // Deletes every object in build order.
    virtual ~TStationHolder();
    TStationHolder(const TStationHolder&) = delete;
    TStationHolder& operator=(const TStationHolder&) = delete;

    // Steps every object by the game timer's frame time and deletes the done ones. Nothing while
    // paused.
    void Update();
    // Highlights the first object under the point in build order and switches every other
    // one's highlight off; true when one is under it.
    bool UpdateHover(OC50::TVec2 point);
    // The hovered object at the point, if any, is clicked; true when there was one.
    bool OnClick(OC50::TVec2 point);
    // An object of the kind and index (-1: any) is locked.
    bool IsLocked(int32_t kind, int32_t index) const;
    // A locked station's area holds the point (what a click there would reach, were it not locked).
    bool IsLockedAt(OC50::TVec2 point) const;
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    void LockAll();
    void UnlockAll();
    // Every object of the kind (34 is no wildcard here) and index (-1: any).
    void LockStation(int32_t kind, int32_t index);
    void UnlockStation(int32_t kind, int32_t index);
    // Whether a station of the kind (34: any) and index (-1: any) can give the item now; only the
    // producing kinds are asked.
    bool FindStation(int32_t kind, int32_t index, int32_t itemKind);
    // Null until the trash bin is built.
    TStation* GetTrashBin() const { return m_trashBin; }
    // As of the last hover test; null when none.
    TObject* GetHoveredStation() const { return m_hovered; }
    // In build order.
    const std::vector<std::unique_ptr<TObject>>& GetObjects() const { return m_objects; }
    // Null unless blenders are bought.
    TBlenderEngine* GetBlenderEngine() const { return m_blenderEngine.get(); }
    // Always built; null only while the build runs.
    TBarCounter* GetBarCounter() const { return m_barCounter.get(); }

private:
    void BuildStations();
    // A build step: the kind maker's object, else the holder's own one, listed.
    TObject* AddStep(int32_t kind, int32_t level, int32_t index, int32_t layout, const std::function<TObject*()>& own);
    // A decor step.
    TObject* AddInterior(int32_t kind, int32_t level, int32_t layout = 1);
    void SetLockOf(int32_t kind, int32_t index, bool locked);

    TStoreState m_store;
    std::vector<std::unique_ptr<TObject>> m_objects;
    // The bar counter (always built) and the blender engine (with blenders bought) are held here,
    // outside the list; each holder operation reaches them first.
    std::unique_ptr<TBarCounter> m_barCounter;
    std::unique_ptr<TBlenderEngine> m_blenderEngine;
    TStation* m_trashBin = nullptr;
    TObject* m_hovered = nullptr;
    bool m_paused = false;

    static TKindMaker sKindMaker;
};
