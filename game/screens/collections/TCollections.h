#pragma once
// "Collections": the antiquary's screen, a dialog the store opens over itself. Five doors, each
// opening once the player's furthest level reaches its collection's unlock level; behind each
// open door the collection's item, whose next grade a click offers in the buy panel; a cloud with
// the text of the item under the pointer; the player's piasters. Buying the last gold grade wins
// trophy 27 (and 28 when it completes the others), announced one panel at a time after the buy
// panel has gone. At level 5, before the first grade of the first collection, its own tutorial
// walks the player through a purchase. Everything it shows lies in the sprite holder's set 1.
// "config/collections/collections.xml" gives the doors' unlock levels and the screen's sprites;
// the dialog "scripts/game/collections.lua" its "btn_back" and "tutorials_off" controls. While
// it lives it binds "ButtonBuyCollectionClick", "ButtonCancelCollectionClick",
// "TrophyButtonOkClick" and, with its tutorial, "CollectionsHintButtonClick". Main thread only.

#include "core/foundation/TPoint.h"
#include "core/foundation/TVec2.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"
#include "game/screens/collections/TCollectionItem.h"
#include "game/screens/hints/TTimedHintQueue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

class TGraphics;
class TPanelBuyCollection;
class TPanelTrophy;

class TCollections : public TGameWindowType<TCollections, TScreenWindow>, public OC50::TLuaBindable {
public:
    static constexpr int32_t kHolderLayer = 1;

    TCollections();
    // After R the configuration is read again.
    ~TCollections() override;

    // The Lua functions it binds while it lives; the hint button's only with the tutorials on.
    static TGameGlobals<TCollections> LuaGlobals();

    const char* GetClassName() const override;
    // "tutorials_off" shows only while the tutorial has hints to run.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // Black, then the sprite holder's set 1.
    void Draw() override;
    bool OnTimer() override;
    bool OnMouseDown(const OC50::TPoint& point) override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    // Every key is taken; the developer keys act only in cheat mode.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // The item under the point (the last of overlapping ones) becomes the hovered one; nothing
    // while a panel is open.
    void UpdateHover(OC50::TVec2 point);
    // The buy panel for the hovered item when it can be bought.
    void OnItemClick(OC50::TVec2 point);
    // Every item from the player's progress, then trophies 27 and 28.
    void RefreshItems();
    void LockItems();
    void UnlockItems();
    void UnlockItem(int32_t collection);

    // Lua: the buy panel's buttons, the trophy panel's OK, the tutorial hint's button.
    void ButtonBuyCollectionClick();
    void ButtonCancelCollectionClick();
    void TrophyButtonOkClick();
    void CollectionsHintButtonClick();

    // Null while the collection's door is shut.
    TCollectionItem* GetItem(int32_t collection) const;
    TGraphics* GetGraphics() const { return m_graphics.get(); }
    TPanelBuyCollection* GetBuyPanel() const { return m_buyPanel.get(); }
    TPanelTrophy* GetTrophyPanel() const { return m_trophyPanel.get(); }
    const std::deque<int32_t>& GetTrophyQueue() const { return m_trophyQueue; }
    const TTimedHintQueue& GetHints() const { return m_hints; }
    bool IsModal() const { return m_modal; }
    bool IsHintLocked() const { return m_hintLock; }
    bool IsReloadOnClose() const { return m_reload; }

private:
    void LoadTutorial();
    void UpdateTutorial();
    // The hint lock cleared and every item unlocked.
    void ReleaseTutorial();
    void UpdateTrophies();
    // The panel is up with its buttons: only then does a button act.
    bool IsBuyPanelOpen() const;
    void SetAllGrades(int32_t grade);
    OC50::TVec2 ScreenPoint(const OC50::TPoint& point) const;

    std::unique_ptr<TGraphics> m_graphics;
    std::array<std::unique_ptr<TCollectionItem>, TCollectionItem::kCollectionCount> m_items;
    TCollectionItem* m_hovered = nullptr;
    bool m_reload = false;
    bool m_modal = false;
    OC50::TVec2 m_pointer{0.0f, 0.0f};
    std::unique_ptr<TPanelBuyCollection> m_buyPanel;
    bool m_hintLock = false;
    // A hint locked the items: given back once the tutorial is idle.
    bool m_tutorialHolds = false;
    TTimedHintQueue m_hints;
    std::deque<int32_t> m_trophyQueue;
    std::unique_ptr<TPanelTrophy> m_trophyPanel;
};
