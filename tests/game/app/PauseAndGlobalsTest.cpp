// The game globals through the running game: their Lua functions (parts, the game pause on an
// injected clock, the highest level as text), the message hook's pause step on activation
// changes, and the sample pause dialog over the sample menu.
#include "core/shell/TPlatform.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/shell/TWindowEvent.h"
#include "game/GameRun.h"
#include "game/app/game_entry.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/player/player_progress.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

// Runs the whole game under a Probe and judges it from inside: the steps drive the globals, Lua
// and activation events, each adds what it saw to a list of text lines, and the list is compared
// once Run has returned. A step that returns false is called again later, and one that returns
// true hands over to the next, so steps both wait and keep their order. The tests share the
// process-wide TGlobals, reached directly and through Lua. Locals captured by reference stay valid
// because Run ends before the test body does.
TGlobals& Globals() { return *TGlobals::GetInstance(); }

// The sample dialog that the top modal window holds.
std::string TopModalName() {
    OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
    // Without a modal window, or with one that holds neither child, the loop falls through to
    // "<other>", so a step may poll this before any dialog is up.
    for (const char* name : {"pause", "mainmenu"})
        if (top && top->FindChild(name, -1))
            return name;
    return "<other>";
}

class PauseAndGlobalsTest : public GameRun {};

TEST_F(PauseAndGlobalsTest, TheLuaFunctionsSwitchPartsPausePlayAndAnswerTheHighestLevel) {
    Probe probe;
    // Static storage lets the clock source below read it without a capture. It counts
    // milliseconds: 40 more shows up as a delta of 0.040000.
    static std::atomic<uint64_t> now{5000};
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        qzos::SetMonotonicSource([] { return now.load(); });
        seen.push_back("part at start " + std::to_string(Globals().GetGamePart()));
        // Out-of-range parts are stored as given (-1, 7), 1e10 stops at the largest int, and 6.9
        // loses its fraction. The empty entry makes a call with no argument.
        for (const char* argument : {"2", "-1", "7", "1e10", "'x'", "", "6.9"}) {
            LuaDo("SetGamePart(" + std::string(argument) + ")");
            seen.push_back(std::string("SetGamePart(") + argument + ") " + std::to_string(Globals().GetGamePart()));
        }
        // The start-up loader may still be loading the menu's part: it is the part it swaps in.
        LuaDo("SetGamePart(1)");

        LuaDo("SetCanShowPanelPause(true)");
        seen.push_back("can show " + std::to_string(Globals().GetCanShowPanelPause()));
        LuaDo("SetCanShowPanelPause(false)");
        seen.push_back("can show " + std::to_string(Globals().GetCanShowPanelPause()));

        // Play pauses from Lua; the user interface keeps its time.
        Globals().UpdateTimers();
        // The update just before this takes up the current clock, so the next delta holds only the
        // 40 added below: 0.040000 for the user interface, 0 for the paused game timer.
        LuaDo("SetGamePause(true)");
        now += 40;
        Globals().UpdateTimers();
        seen.push_back("paused: ui " + std::to_string(Globals().GetUITimer().GetDelta()) + " game " +
                       std::to_string(Globals().GetGameTimer().GetDelta()));
        LuaDo("SetGamePause(false)");
        // The time spent paused is not made up later: the game timer's delta after the resume is
        // 0.040000, not 0.080000.
        now += 40;
        Globals().UpdateTimers();
        seen.push_back("resumed: ui " + std::to_string(Globals().GetUITimer().GetDelta()) + " game " +
                       std::to_string(Globals().GetGameTimer().GetDelta()));
        // Surplus resumes must leave no debt. Were they counted below zero, ten of them would
        // swallow the pause that follows and IsPaused would give 0.
        LuaDo("for i = 1, 10 do SetGamePause(false) end SetGamePause(true)");
        seen.push_back("ten resumes, one pause: " + std::to_string(Globals().GetGameTimer().IsPaused()));
        LuaDo("SetGamePause(false)");
        seen.push_back("and one resume: " + std::to_string(Globals().GetGameTimer().IsPaused()));

        seen.push_back("no profile " + LuaEval("GetMaxLevelNumStr()"));
        LuaDo("CreateNewUser('Ann')");
        seen.push_back("new profile " + LuaEval("GetMaxLevelNumStr()"));
        RecordLevelResult(1, 20);
        // The type is asked for separately because the joined text would read 21 for a number as
        // well as for a string.
        seen.push_back("after level 20 " + LuaEval("GetMaxLevelNumStr()") + " " +
                       LuaEval("type(GetMaxLevelNumStr())"));
        // Takes the fixed clock away before the game goes on to its frames, as nothing would
        // advance it there.
        qzos::SetMonotonicSource({});
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "part at start 1",
                  "SetGamePart(2) 2",
                  "SetGamePart(-1) -1",
                  "SetGamePart(7) 7",
                  "SetGamePart(1e10) 2147483647",
                  // The binding reads what is no number as 0.
                  "SetGamePart('x') 0",
                  "SetGamePart() 0",
                  "SetGamePart(6.9) 6",
                  "can show 1",
                  "can show 0",
                  "paused: ui 0.040000 game 0.000000",
                  "resumed: ui 0.040000 game 0.040000",
                  "ten resumes, one pause: 1",
                  "and one resume: 0",
                  "no profile 1",
                  "new profile 1",
                  "after level 20 21 string",
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// The pause text is recorded, not run, so each row starts from the menu. The event reaches the
// hook in the next frame and the text the menu's coroutine after it.
TEST_F(PauseAndGlobalsTest, AnActivationChangeOpensThePauseDialogOnlyWhileAllowed) {
    Probe probe;
    probe.steps.push_back([] { return TopModalName() == "mainmenu"; });
    probe.steps.push_back([] {
        // Replaced only once the menu is up, so the list holds just what is opened from here on.
        LuaDo("gPauseOpened = {} DoModal = function( file ) table.insert( gPauseOpened, file ) end");
        return true;
    });
    std::vector<std::string> seen;
    struct Row {
        bool allowed, active;
    };
    for (const Row& row : {Row{false, false}, Row{false, true}, Row{true, false}, Row{true, true}}) {
        // The row is captured by value, since the step runs inside Run, long after this loop has
        // ended.
        probe.steps.push_back([row] {
            Globals().SetCanShowPanelPause(row.allowed);
            SendActivate(row.active);
            return true;
        });
        // The counter lives in the mutable lambda and lasts between calls: three calls return
        // false and the fourth reads the result, leaving time for the hook and the coroutine.
        probe.steps.push_back([&seen, row, frames = 0]() mutable {
            if (++frames < 4)
                return false;
            // An empty list joins to an empty string, so a forbidden row ends right after its
            // colon.
            seen.push_back(std::string(row.allowed ? "allowed" : "forbidden") + (row.active ? ", gained: " : ", lost: ") +
                           LuaEval("table.concat( gPauseOpened, ' ' )"));
            // Emptied for the next row, which would otherwise report this row's dialog too.
            LuaDo("gPauseOpened = {}");
            return true;
        });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"forbidden, lost: ", "forbidden, gained: ",
                                        "allowed, lost: scripts/game/pause.lua",
                                        "allowed, gained: scripts/game/pause.lua"}),
              seen);
}

TEST_F(PauseAndGlobalsTest, TheSamplePauseDialogOpensOnceOverTheMenuAndClosesWithEscape) {
    Probe probe;
    probe.closes = 0;
    std::vector<std::string> seen;
    auto record = [&seen](const std::string& what) {
        seen.push_back(what + ": top " + TopModalName() + ", allowed " +
                       std::to_string(Globals().GetCanShowPanelPause()));
    };
    probe.steps.push_back([] { return TopModalName() == "mainmenu"; });
    probe.steps.push_back([&] {
        record("menu");
        seen.push_back("menu shows " + LuaEval("GetLabel('maxlevel')"));
        // The test never sets the permission here: the menu already shows "allowed 1", which lets
        // this loss of focus open the dialog.
        SendActivate(false);
        return true;
    });
    probe.steps.push_back([&, frames = 0]() mutable {
        if (++frames < 4)
            return false;
        record("focus lost");
        seen.push_back("pause shows " + LuaEval("GetLabel('title')") + " / " + LuaEval("GetLabel('continue')"));
        // Regaining focus would open a dialog too if allowed. With the pause dialog up the
        // permission is 0, so the top window must stay the same.
        SendActivate(true);
        return true;
    });
    probe.steps.push_back([&, frames = 0]() mutable {
        if (++frames < 4)
            return false;
        record("focus back");
        OC50::TWindowEvent escape;
        escape.kind = OC50::TWindowEvent::Char;
        escape.code = 27;
        // Escape goes straight to the hook as a character event with code 27.
        GameMessageHook(&escape);
        return true;
    });
    probe.steps.push_back([&, frames = 0]() mutable {
        if (++frames < 4)
            return false;
        // Closing the dialog must also bring the permission back to 1, or a later loss of focus
        // would open nothing.
        record("escape");
        return true;
    });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "menu: top mainmenu, allowed 1",
                  "menu shows Highest level: 1",
                  "focus lost: top pause, allowed 0",
                  "pause shows Paused / Continue",
                  "focus back: top pause, allowed 0",
                  "escape: top mainmenu, allowed 1",
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("not found")) << Log();
}

} // namespace
