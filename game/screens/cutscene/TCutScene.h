#pragma once
// "CutScene": the cut-scene screen between the chapters of the story. It plays the current
// player's chapter ("config/cutscenes/chapter%02d.xml") page by page over the chapter's
// environment, each page's pictures sliding in, and then leads on to the level, the store, or
// after level 60 the main menu; Next ends a page early, Skip the chapter (Skip goes once the last
// page has started). In cheat mode R plays the chapter again, N and B the next and the previous
// one, 1-4 that chapter. While it exists it binds the Lua functions "NextButtonClick",
// "SkipButtonClick". Main thread only.

#include "game/core/runtime/game_lua.h"
#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"
#include "game/screens/cutscene/TCutScenePage.h"

#include <cstdint>
#include <deque>
#include <memory>

class TGraphics;

class TCutScene : public TGameWindowType<TCutScene, TScreenWindow>, public OC50::TLuaBindable {
public:
    // Reads the chapter: a chapter without its document or "root" logs a warning and has no
    // pages, so it ends at the first step.
    TCutScene();
    // Unbinds only what still holds this screen's closures: a screen swapped in binds first.
    // After R, N or B the configuration is read again.
    ~TCutScene() override;

    // The Lua functions it binds while it lives.
    static TGameGlobals<TCutScene> LuaGlobals();

    const char* GetClassName() const override;
    // Black, then every registered sprite (environment and pictures); the buttons draw over them.
    void Draw() override;
    // Runs the current page on the UI timer's frame time, or starts the next one, or ends the
    // chapter.
    bool OnTimer() override;
    // Every key is taken; the cheat keys act only in cheat mode.
    bool OnKeyDown(int8_t key, int modifiers) override;

    // Ends the current page; the next starts at the next step. Nothing between pages.
    void NextButtonClick();
    // Ends the chapter at once.
    void SkipButtonClick();

    // The Lua text that follows a chapter before the selected level: the level itself for the
    // first level of a world and levels 1-3, the main menu after level 60, else the store.
    static OC50::TString GetExitText();
    // "config/cutscenes/chapter%02d.xml"
    static OC50::TString GetChapterPath(int32_t chapter);

    bool IsReloadOnClose() const { return m_reloadOnClose; }
    bool IsFinished() const { return m_finished; }
    TGraphics* GetEnvironment() const { return m_environment.get(); }
    TCutScenePage* GetCurrentPage() const { return m_currentPage.get(); }
    size_t GetQueuedPageCount() const { return m_pages.size(); }

private:
    void RunExit();

    bool m_reloadOnClose = false;
    std::unique_ptr<TGraphics> m_environment;
    std::deque<std::unique_ptr<TCutScenePage>> m_pages;
    std::unique_ptr<TCutScenePage> m_currentPage;
    // The exit text ran: the steps left before the window goes must not load the next part again.
    bool m_finished = false;
};
