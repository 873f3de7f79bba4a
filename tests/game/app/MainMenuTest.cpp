// The sample main menu that the main-loop script opens, driven through the game's message hook:
// the number of players it shows, new (through the new-player dialog) and next player, sound and
// quitting; a new player that is current on disk at once; a name in use refused.
#include "core/shell/TPlatform.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/game_entry.h"
#include "game/core/TPlayerSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

OC50::TWindow* MenuChild(const char* name) {
    OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
    return top ? top->FindChild(name, -1) : nullptr;
}

// A left click at the window's centre, in game coordinates, through the game's message hook.
bool Click(const char* name) {
    OC50::TWindow* window = MenuChild(name);
    if (!window)
        return false;
    const OC50::TRect area = window->GetGlobalRect();
    OC50::TWindowEvent event;
    event.point = OC50::TPoint(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2);
    for (const int kind : {OC50::TWindowEvent::Move, OC50::TWindowEvent::LeftDown, OC50::TWindowEvent::LeftUp}) {
        event.kind = kind;
        GameMessageHook(&event);
    }
    return true;
}

std::string Players() { return LuaEval("GetLabel('players')"); }

class MainMenuTest : public GameRun {};

// Each press, then a few frames for the command to run in the dialog coroutine.
void AddPress(Probe& probe, const char* button, std::function<void()> after = [] {}) {
    probe.steps.push_back([button] { return Click(button); });
    probe.steps.push_back([after, frames = 0]() mutable {
        if (++frames < 4)
            return false;
        after();
        return true;
    });
}

// The new-player dialog from the menu's button: the name typed through the platform's window
// messages, then OK, then back at the menu.
void AddNewPlayer(Probe& probe, const std::string& name, std::function<void()> after = [] {}) {
    probe.steps.push_back([] { return Click("newplayer"); });
    probe.steps.push_back([] { return MenuChild("name") != nullptr; });
    probe.steps.push_back([name] {
        for (const char c : name)
            SendChar(static_cast<unsigned char>(c));
        return true;
    });
    probe.steps.push_back([frames = 0]() mutable { return ++frames >= 3; });
    probe.steps.push_back([] { return Click("ok"); });
    probe.steps.push_back([after, frames = 0]() mutable {
        if (++frames < 4 || !MenuChild("quit"))
            return false;
        after();
        return true;
    });
}

void AddMenuWait(Probe& probe) {
    // The menu is built by the script's coroutine once the loop runs.
    probe.steps.push_back([] { return MenuChild("quit") != nullptr; });
}

// The file as a kill right after the press would leave it: the next start comes back with the
// new player current, and the sound button writes that player's choice, not the installation's.
TEST_F(MainMenuTest, ANewPlayerIsCurrentOnDiskAtOnceForTheStartAfterAKill) {
    const std::string kept = DataFolder() + "/prefsdb.at-kill";
    Probe first;
    AddMenuWait(first);
    AddNewPlayer(first, "Player 1", [&] { std::filesystem::copy_file(PrefsPath(), kept); });
    EXPECT_EQ(0, Run(first));
    std::filesystem::rename(kept, PrefsPath());

    Probe next;
    std::string current;
    AddMenuWait(next);
    AddPress(next, "mute", [&] {
        TPlayerSettings* settings = TPlayerSettings::GetInstance();
        current = std::to_string(settings->GetCurrentUser()) + " " + Str(settings->GetCurrentUserName());
    });
    EXPECT_EQ(0, Run(next));
    EXPECT_EQ("0 Player 1", current);
    EXPECT_EQ("install curuser=0\n"
              "user 0 musiclevel=500\n"
              "user 0 name=Player 1\n"
              "user 0 soundlevel=750\n"
              "user 0 soundoff=1\n"
              "user 0 voiceoverlevel=750\n",
              DumpPrefs());
}

// The dialog answers only a name nobody has: the second "Ann" stays in the dialog with the hint
// saying so, and Cancel then makes no player.
TEST_F(MainMenuTest, ANameInUseMakesNoSecondPlayer) {
    Probe probe;
    std::vector<std::string> seen;
    AddMenuWait(probe);
    AddNewPlayer(probe, "Ann", [&seen] { seen.push_back(Players()); });
    probe.steps.push_back([] { return Click("newplayer"); });
    probe.steps.push_back([] { return MenuChild("name") != nullptr; });
    probe.steps.push_back([] {
        for (const char c : std::string("Ann"))
            SendChar(static_cast<unsigned char>(c));
        return true;
    });
    probe.steps.push_back([frames = 0]() mutable { return ++frames >= 3; });
    probe.steps.push_back([] { return Click("ok"); });
    probe.steps.push_back([&seen, frames = 0]() mutable {
        if (++frames < 4)
            return false;
        seen.push_back(LuaEval("GetLabel('hint')") + (MenuChild("quit") ? " | menu" : " | dialog"));
        return true;
    });
    probe.steps.push_back([] { return Click("cancel"); });
    probe.steps.push_back([&seen, frames = 0]() mutable {
        if (++frames < 4 || !MenuChild("quit"))
            return false;
        seen.push_back(Players());
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"Players: 1", "That name is taken | dialog", "Players: 1"}), seen);
}

TEST_F(MainMenuTest, TheMenuCountsThePlayersMakesAndSwitchesThemAndQuits) {
    Probe probe;
    probe.closes = 0;
    std::vector<std::string> seen;
    auto record = [&seen](const std::string& what) {
        TPlayerSettings* settings = TPlayerSettings::GetInstance();
        seen.push_back(what + ": " + Players() + " | current " + std::to_string(settings->GetCurrentUser()) + " " +
                       Str(settings->GetCurrentUserName()) + " | soundoff " +
                       std::to_string(settings->GetPrefsDB()->GetInt("soundoff", 0, -2)));
    };
    AddMenuWait(probe);
    probe.steps.push_back([&] {
        seen.push_back(LuaEval("GetLabel('title')") + " / " + LuaEval("GetLabel('newplayer')") + " / " +
                       LuaEval("GetLabel('nextplayer')") + " / " + LuaEval("GetLabel('mute')") + " / " +
                       LuaEval("GetLabel('fullscreen')") + " / " + LuaEval("GetLabel('quit')"));
        record("start");
        return true;
    });
    for (const char* name : {"Player 1", "Player 2"})
        AddNewPlayer(probe, name, [&record] { record("newplayer"); });
    for (const char* button : {"nextplayer", "mute"})
        AddPress(probe, button, [&record, button] { record(button); });
    probe.steps.push_back([] { return Click("quit"); });
    // The quit ends the loop; a frame that comes after it means the button did nothing.
    probe.steps.push_back([frames = 0]() mutable { return ++frames > 200; });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "Sea Bar / New player / Next player / Sound on/off / Full screen / Quit",
                  "start: Players: 0 | current -1  | soundoff 0",
                  "newplayer: Players: 1 | current 0 Player 1 | soundoff 0",
                  "newplayer: Players: 2 | current 1 Player 2 | soundoff 0",
                  "nextplayer: Players: 2 | current 0 Player 1 | soundoff 0",
                  "mute: Players: 2 | current 0 Player 1 | soundoff 1",
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("not found")) << Log();
}

} // namespace
