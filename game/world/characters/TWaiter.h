#pragma once
// The hero the player directs: she walks the path graph to each station the character holder
// hands her, starts its task on arrival, carries up to four items on a tray shown in a thought
// cloud over her head, cuts coconuts, lights the fireworks and counts runs of the same service
// into combos. The stations put items on her tray and take them off. The character holder owns
// her for the level. Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/sprites/TSprite.h"
#include "game/core/runtime/TSwell.h"
#include "game/world/characters/TCharacter.h"
#include "game/world/characters/TIdlePauses.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace OC50 {
class TAnimatedSprite;
} // namespace OC50
class TItem;
class TStation;

class TWaiter : public TCharacter {
public:
    enum EAction : int32_t {
        kStanding = 0,
        kWalking = 1,
        kCutting = 2,
        kLighting = 3,
        // Only before the first SetState.
        kNoAction = 4,
    };
    enum EComboAction : int32_t {
        kComboMenu = 0,
        kComboOrder = 1,
        kComboMoney = 2,
        kComboNone = 3,
    };
    static constexpr int32_t kTraySlots = 4;
    // The puffs of her thought cloud's tail, smaller toward her head.
    static constexpr int32_t kTailPuffs = 3;

    // Reads "config/c_waiter.xml", stands and stands at "character_start".
    TWaiter();
    ~TWaiter() override;

    int32_t GetType() override { return 0; }
    void Update(float seconds) override;
    // The configuration's root: the object, shadow, speeds, times, "items" and "clouds".
    void LoadFromXml(TDataElement element) override;
    // The tray's capacity from the store state and a cloud per item count.
    void InitFromLevel(TDataElement element) override;
    // The layer follows y; the tray items follow her.
    void SetPosition(OC50::TVec2 position) override;
    void UpdateAnimation() override;

    // Walks to the station's control point (at once when she is there); null stops her.
    void SetTarget(TStation* station);
    TStation* GetTarget() const { return m_target; }
    bool IsIdle() const { return m_action == kStanding; }

    bool TakeItem(int32_t kind);
    // The first item of the kind; the ones above move down a slot.
    void RemoveItem(int32_t kind);
    void ReplaceItem(int32_t oldKind, int32_t newKind);
    bool HasItem(int32_t kind) const;
    void ClearTray();
    bool HasFreeTraySlot() const { return m_trayCount < m_capacity; }
    // Each answers a carried kind (0 none): first one that an open order wants, else any.
    int32_t FindFruitForJuice() const;
    int32_t FindItemForPipe(int32_t pipe) const;
    int32_t FindItemForIce() const;
    // The tray items swell once and shrink back.
    void ShowTrayFull();
    // A customer or a monkey was served (0 order taken, 1 order brought, 2 money taken).
    void CountComboAction(int32_t action, OC50::TVec2 position, int32_t table);

    void SetState(int32_t action);

    int32_t GetAction() const { return m_action; }
    float GetActionTimer() const { return m_actionTimer; }
    int32_t GetStandIndex() const { return m_stand.GetIndex(); }
    int32_t GetTrayCount() const { return m_trayCount; }
    int32_t GetCapacity() const { return m_capacity; }
    // Null for an empty slot or one at or above the capacity.
    TItem* GetTrayItem(int32_t slot) const;
    int32_t GetComboAction() const { return m_comboAction; }
    int32_t GetComboCount() const { return m_comboCount; }
    float GetSignalDirection() const { return float(m_signal.GetDirection()); }
    const OC50::TString& GetFolder() const { return m_folder; }
    const std::shared_ptr<OC50::TAnimatedSprite>& GetBody() const { return m_body; }
    // Null for a slot at or above the capacity.
    OC50::TSpritePtr GetCloud(int32_t slot) const;
    // A puff of the cloud's tail, from the cloud (0) to her head; null without a tray.
    OC50::TSpritePtr GetTailPuff(int32_t puff) const;
    // The side she holds the cloud on while she works the station from that point: away from it,
    // and left at the points the configuration names (where on her right it would hide a place
    // another station shows an item on, or the HUD).
    bool HoldsCloudLeft(const TStation& station, OC50::TVec2 at) const;
    // How far the cloud and its items move from their usual place while she works from the point
    // (x away from her and y down, mirrored with the cloud): 0,0 but at the points of "shift_at".
    OC50::TVec2 CloudShiftAt(const OC50::TString& point) const;
    OC50::TVec2 GetCloudShift() const { return m_cloudShift; }
    // The cloud and its items on that side of her, moved by the shift, as she holds them while
    // she works from a point (on her right, unmoved, while she walks); the tail runs from the
    // moved cloud to her head.
    void SetCloudPlace(bool left, OC50::TVec2 shift);
    // A tray item's place beside her while the tray holds `count` items, on the side she holds
    // the cloud on now.
    OC50::TVec2 ItemOffset(int32_t count, int32_t slot) const;
    float GetItemScale() const { return m_itemScale; }

private:
    void OnArrive();
    void UpdateTrayCloud();
    void PlaceCloud(int32_t slot);
    void PlaceTail();
    void SendHintEvent(int32_t kind);
    void PlaceItem(TItem& item, int32_t slot);
    int32_t FirstEmptySlot() const;
    template <typename TCandidate, typename TWanted>
    int32_t FindCarried(TCandidate candidate, TWanted wanted) const;

    std::shared_ptr<OC50::TAnimatedSprite> m_body;
    OC50::TString m_folder;
    int32_t m_action = kNoAction;
    float m_actionTimer = 0.0f;
    float m_cutTime = 0.0f;
    float m_burnTime = 0.0f;
    TIdlePauses m_stand;
    TStation* m_target = nullptr;
    std::unique_ptr<TItem> m_tray[kTraySlots];
    OC50::TVec2 m_itemOffsets[kTraySlots][kTraySlots];
    OC50::TVec2 m_cloudPositions[kTraySlots];
    // The work points at which she holds the cloud on her left whatever she works there.
    std::vector<OC50::TString> m_cloudLeftAt;
    std::vector<std::pair<OC50::TString, OC50::TVec2>> m_cloudShiftAt;
    OC50::TVec2 m_cloudShift{0.0f, 0.0f};
    int32_t m_trayCount = 0;
    float m_itemScale = 1.0f;
    TSwell m_signal;
    OC50::TSpritePtr m_clouds[kTraySlots];
    OC50::TSpritePtr m_tailPuffs[kTailPuffs];
    // Where the tail leaves the clouds (before the point's shift) and where it ends, by her head.
    OC50::TVec2 m_tailFrom{0.0f, 0.0f};
    OC50::TVec2 m_tailEnd{0.0f, 0.0f};
    int32_t m_capacity = 0;
    int32_t m_comboAction = kComboNone;
    int32_t m_comboCount = 0;
    bool m_cloudOnLeft = false;
};
