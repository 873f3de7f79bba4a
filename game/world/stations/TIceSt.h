#pragma once
// An ice station, a small fridge (at most two in a bar): the waiter brings a drink, the door
// opens, takes it and closes, and the fridge works for its time with a gauge, a small picture of
// the drink showing inside; then the door opens on the same drink with ice, which the waiter
// fetches on her next visit (putting the next drink in when her tray is full). Its states follow
// its door's animations and its working time. The station holder owns it. Main thread only.

#include "core/foundation/TVec2.h"
#include "game/world/stations/TStation.h"

#include <cstdint>
#include <memory>

class TItem;
class TSpriteSystemElement;

class TIceSt : public TStation {
public:
    enum EState : int32_t {
        kClosed = 0,
        kOpening = 1,
        kClosing = 2,
        kWorking = 3,
        kReady = 4,
        // Only between construction and loading.
        kNotLoaded = 5,
    };

    // Station `index` (from 0) at its upgrade level; `boxCount`, the bar's number of ice
    // stations, numbers the file ("o_ice_st0<n>"), whose "lvl<level>_0<index + 1>" it loads.
    TIceSt(int32_t index, int32_t level, int32_t boxCount);
    ~TIceSt() override;

    int32_t GetType() override;
    // The door's and the work's steps, as the states say.
    void Update(float seconds) override;
    // Unless locked, the waiter is queued to the station.
    void OnClick() override;
    // While closed the door opens a frame under the pointer and shuts as it leaves.
    bool HitTest(OC50::TVec2 point) override;
    // The station part, placed and layered, the items' offsets, scales and layers, "time_work",
    // and closed.
    void LoadFromXml(TDataElement element) override;
    // The iced drink's kind; 0 while there is none.
    int32_t GetProducedItemMask() override;
    bool CanGiveItem(int32_t itemKind) override;
    // A visit while the door moves or the drink cools takes the task and does nothing more.
    void StartTask() override;
    // A drink in, the iced drink out, or both, as the state allows.
    void FinishTask() override;

    void SetState(int32_t state);

    int32_t GetState() const { return m_state; }
    int32_t GetDrinkKind() const { return m_drinkKind; }
    float GetTimer() const { return m_timer; }
    // Null while there is none.
    TItem* GetFinishedItem() const { return m_finishedItem.get(); }
    TItem* GetSmallItem() const { return m_smallItem.get(); }
    // Where the finished drink shows, from the station's place, and its scale.
    OC50::TVec2 GetItemOffset() const { return m_itemOffset; }
    OC50::TVec2 GetItemScale() const { return m_itemScale; }

private:
    // A drink of the waiter's that can take ice goes in (off her tray); 0 when she has none.
    int32_t TakeDrinkFromWaiter();
    std::unique_ptr<TItem> MakeItem(OC50::TVec2 offset, OC50::TVec2 scale, int32_t layerOffset);
    // The door's animation runs; a missing door never does.
    bool IsDoorMoving() const;

    int32_t m_boxCount;
    std::unique_ptr<TItem> m_finishedItem;
    std::unique_ptr<TItem> m_smallItem;
    OC50::TVec2 m_itemOffset{0.0f, 0.0f};
    OC50::TVec2 m_itemScale{0.0f, 0.0f};
    int32_t m_itemLayerOffset = 0;
    OC50::TVec2 m_smallOffset{0.0f, 0.0f};
    OC50::TVec2 m_smallScale{0.0f, 0.0f};
    int32_t m_smallLayerOffset = 0;
    int32_t m_drinkKind = 0;
    int32_t m_state = kNotLoaded;
    float m_workTime = 0.0f;
    float m_timer = 0.0f;
    TSpriteSystemElement* m_door = nullptr;
    TSpriteSystemElement* m_work = nullptr;
    TSpriteSystemElement* m_gauge = nullptr;
    TSpriteSystemElement* m_fx = nullptr;
};
