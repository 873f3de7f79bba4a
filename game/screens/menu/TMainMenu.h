#pragma once
// "MainMenu": the main menu screen. Its dialog script holds the buttons; the window greets the
// current player, dresses the screen with the menu's sea (environment, ships, gulls) over black,
// starts the main-menu music, warns once a run when the display has no 1024 by 768 mode, and in
// cheat mode reloads the configuration and itself on R. While it exists it binds the Lua
// function "SetWelcomeName". Main thread only.

#include "game/core/runtime/game_lua.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"

#include <memory>

class TGraphics;
class TMenuScenery;
class TShipHolder;
class TSeagullHolder;

class TMainMenu : public TGameWindowType<TMainMenu, TScreenWindow>, public OC50::TLuaBindable {
public:
    TMainMenu();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    // After R the configuration is read again.
    ~TMainMenu() override;

    // The Lua function it binds while it lives.
    static TGameGlobals<TMainMenu> LuaGlobals();

    const char* GetClassName() const override;
    // The greeting, then the scenery of "config/mainmenu/".
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    // Black, then every registered sprite; the buttons draw over them.
    void Draw() override;
    bool OnTimer() override;
    // Every key is taken; only R in cheat mode does anything.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // "welcome" reads the current player's name; with no player "welcome" and "changeplayer"
    // are hidden (the script shows them again).
    void SetWelcomeName();

    bool IsReloadOnClose() const { return m_reloadOnClose; }
    TGraphics* GetEnvironment() const;
    TShipHolder* GetShips() const;
    TSeagullHolder* GetSeagulls() const;

private:
    bool m_reloadOnClose = false;
    std::unique_ptr<TMenuScenery> m_scenery;
};
