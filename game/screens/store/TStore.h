#pragma once
// "StoreWindow": the store between levels. Over the world's scenery it shows the bar as the
// store object holder lays it out, with its price tags and buy panel, the money panel, Start (the
// road into the level, held while a tutorial hint holds the store), the antiquary from level 5
// on (the collections, glowing while a collection item can be bought) and the tutorial switch.
// It creates, steps and destroys the holder. In cheat mode R reloads it and 1 adds 10000 to the
// money. While it exists it binds "ButtonStartClick" and "ButtonAntiquaryClick". Main thread only.

#include "core/foundation/TPoint.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/core/level/TInstanceSerial.h"
#include "game/core/screens/TScreenWindow.h"

#include <cstdint>

class TStoreObjectHolder;
class TStorePanelHolder;
class TWorldEnvironment;

class TStore : public TGameWindowType<TStore, TScreenWindow>, public OC50::TLuaBindable {
public:
    // The antiquary opens at this level.
    static constexpr int32_t kAntiquaryLevel = 5;
    static constexpr int32_t kCheatMoney = 10000;

    // Binds the two functions and starts the shop music.
    TStore();
    // The money panel, the scenery and the holder go; after R the configuration is read again.
    ~TStore() override;

    // The Lua functions it binds while it lives.
    static TGameGlobals<TStore> LuaGlobals();

    const char* GetClassName() const override;
    // The antiquary by the level, the money panel, the scenery, the holder laid out, the
    // tutorial switch by its queue.
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // Black, then every set of the sprite holder; the children draw over it.
    void Draw() override;
    // The timers, the panel, the scenery, the holder's hover and frame, then the buttons.
    bool OnTimer() override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    bool OnMouseDown(const OC50::TPoint& point) override;
    // Every key is taken; R and 1 act only in cheat mode.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // The level, without the loader, unless a tutorial hint holds the store.
    void ButtonStartClick();
    // Ends the collections hint; the collections open at the next step, from the dialog
    // coroutine.
    void ButtonAntiquaryClick();

    // Whether an unlocked collection's next grade costs no more than the player's piasters;
    // gold never qualifies.
    static bool CanBuyCollectionItem();

    TStorePanelHolder* GetPanelHolder() const { return m_panel; }
    TWorldEnvironment* GetEnvironment() const { return m_environment; }
    // The holder this store made while it is the running one.
    TStoreObjectHolder* GetObjectHolder() const;
    bool IsReloadOnClose() const { return m_reloadOnClose; }

private:
    TStorePanelHolder* m_panel = nullptr;
    TWorldEnvironment* m_environment = nullptr;
    TMadeInstance<TStoreObjectHolder> m_holder;
    OC50::TPoint m_lastMouse;
    bool m_reloadOnClose = false;
    bool m_openCollections = false;

    // Runs the collections' DoModal once the dialog coroutine waits for its next message.
    void OpenCollectionsWhenWaiting();
};
