#pragma once
// The store's model: the money earned in the world so far, the bar's owned upgrade levels and
// those one step above them on offer, the bar laid out as store objects with a price tag per
// upgrade, the buy panel of the hovered tag, purchases and the store's tutorial hints. One at a
// time; the store screen creates it, lays it out, steps it every frame and destroys it. While it
// lives it binds "ButtonBuyClick", "ButtonCancelClick" and, with the tutorials on,
// "StoreHintButtonClick". Main thread only.

#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/level/TInstanceSerial.h"
#include "game/core/player/TStoreState.h"
#include "game/core/data/game_tables.h"
#include "game/screens/hints/TTimedHintQueue.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPanelBuy;
class TPriceTag;
class TStoreObject;
class TTimedHint;
#include "game/core/data/data_element.h"

class TStoreObjectHolder : public OC50::TLuaBindable {
public:
    // What the layout can show of each counted upgrade; stored words beyond them are held to
    // them, with a "Warning: " line.
    static constexpr int32_t kMaxDrinkPlaces = bar::kDrinkPlaces;
    static constexpr int32_t kMaxDrinkPlates = bar::kDrinkPlates;
    static constexpr int32_t kPipeTrays = bar::kPipeTrays;
    static constexpr int32_t kMaxIceBoxes = bar::kIceBoxes;
    static constexpr int32_t kMaxTables = bar::kTables;
    static constexpr int32_t kMaxFruits = bar::kTreeSlots;
    static constexpr int32_t kMaxBlenders = bar::kBlenders;
    static constexpr int32_t kMaxJuicePlaces = bar::kJuicePlaces;

    // Any previous holder goes first.
    static TStoreObjectHolder* Create();
    static TStoreObjectHolder* GetInstance();
    static void Destroy();
    // No other holder of the run has it.
    uint64_t GetSerial() const { return m_serial.Get(); }

    virtual ~TStoreObjectHolder();

    // The Lua functions it binds while it lives; the hint button's only with the tutorials on.
    static TGameGlobals<TStoreObjectHolder> LuaGlobals();
    TStoreObjectHolder(const TStoreObjectHolder&) = delete;
    TStoreObjectHolder& operator=(const TStoreObjectHolder&) = delete;

    // The objects and tags of the owned and offered states.
    void BuildLayout();
    // The tag under the pointer, its panel and the cursor; frozen while the confirmation is open.
    void UpdateHover(OC50::TVec2 point);
    // One frame of the game timer: piasters, tags, the buy panel, the tutorial.
    void Update();
    // A shown hint with a button is dismissed by the click, which goes no further unless the hint
    // asks for a click on a tag; else the hovered tag's confirmation opens when its panel shows
    // and it can be bought.
    void OnMouseDown(OC50::TVec2 point);
    // Saturates; every tag's look follows.
    void AddMoney(int32_t amount);

    // Lua "ButtonBuyClick": acts only while the confirmation is open.
    void ButtonBuyClick();
    // Lua "ButtonCancelClick".
    void ButtonCancelClick();
    // Lua "StoreHintButtonClick": dismisses the running hint's panel.
    void StoreHintButtonClick();
    // The player opened the collections: ends "hint_collections" and its lock.
    void EndCollectionsHint();

    int32_t GetMoney() const { return m_money; }
    int32_t GetPiasters() const { return m_piasters; }
    bool IsHintLocked() const { return m_hintLock; }
    bool IsHintQueueEmpty() const { return m_tutorial.IsQueueEmpty(); }
    const TStoreState& GetCurrentState() const { return m_owned; }
    const TStoreState& GetNextState() const { return m_offered; }
    // The tags' purchases change it in place.
    TStoreState& GetOwnedState() { return m_owned; }

    // Owned from here on.
    void AddObject(TStoreObject* object);
    // Ends every tag of the kind at the next update.
    void RemoveTags(int32_t kind);
    void LockTags();
    void UnlockTags();
    // Index -1: every tag of the kind.
    void UnlockTag(int32_t kind, int32_t index);
    void RefreshTags();

    // The element of the level before the current one; null before level 2.
    static TDataElement PreviousLevel();
    // Whether the level before the current one has the customer line (1..5).
    static bool PreviousLevelHasLine(int32_t line);

    const std::vector<std::unique_ptr<TStoreObject>>& GetObjects() const { return m_objects; }
    const std::vector<std::unique_ptr<TPriceTag>>& GetTags() const { return m_tags; }
    TPriceTag* GetHoveredTag() const { return m_hovered; }
    TPanelBuy* GetBuyPanel() const { return m_panel.get(); }
    bool IsModal() const { return m_modal; }
    float GetPanelShowDelay() const { return m_panelShowDelay; }
    TTimedHint* GetRunningHint() const { return m_tutorial.GetRunning(); }
    size_t GetHintQueueSize() const { return m_tutorial.GetQueueSize(); }

private:
    TStoreObjectHolder();

    void LoadTutorial();
    void UpdateTutorial();
    void OnHintStart(const OC50::TString& name);
    void OnHintDone(const OC50::TString& name);
    // The hint lock cleared and every tag unlocked.
    void ReleaseTutorial();
    void AddTag(int32_t kind, int32_t from, int32_t to, int32_t index);
    void AddOwned(int32_t kind, int32_t level, int32_t index, int32_t extra);
    // Stored words sized the layout's loops: held to what the store can show.
    void BoundCounts(TStoreState& state, const char* which);

    std::vector<std::unique_ptr<TStoreObject>> m_objects;
    std::vector<std::unique_ptr<TPriceTag>> m_tags;
    TPriceTag* m_hovered = nullptr;
    bool m_modal = false;
    int32_t m_money = 0;
    int32_t m_piasters = 0;
    TStoreState m_owned;
    TStoreState m_offered;
    std::unique_ptr<TPanelBuy> m_panel;
    float m_panelShowDelay = 0.0f;
    float m_hoverTimer = 0.0f;
    bool m_hintLock = false;
    TTimedHintQueue m_tutorial;
    // A hint locked tags or the store: given back once the tutorial is idle.
    bool m_tutorialHolds = false;
    // A purchase made before the hint that asks for it has started (Buy pressed while the
    // previous bubble still fades): that hint ends as it starts.
    bool m_boughtBeforeAsked = false;
    TInstanceSerial m_serial;
};
