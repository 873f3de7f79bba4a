// Dialog scripts that never wait or that fail, in the running game: a dialog opened as the game
// opens its dialogs loops for good, and a button's command raises. The game goes on drawing, the
// fault is one report (in the console too, in cheat mode), and the dialogs after it work.
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "core/shell/developer_check.h"
#include "core/windows/TLuaConsole.h"
#include "core/windows/TLuaConsoleWindow.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/GameRun.h"
#include "support/HostileScripts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A click, then a few frames for the command to run in the dialog coroutine.
void AddPress(Probe& probe, const char* button) {
    probe.steps.push_back([button] { return ClickTopModalChild(button); });
    AddWait(probe, 4);
}

std::string ConsoleText() {
    const OC50::TLuaConsoleWindow* window = OC50::LuaConsole().GetWindow();
    return window ? std::string(window->GetText().CStr()) : std::string("<no console>");
}

class ScriptFaultsTest : public GameRun {
protected:
    void TearDown() override {
        OC50::TSettings::SetDeveloperCheck(&OC50::CheckDeveloperCode);
        GameRun::TearDown();
    }
};

TEST_F(ScriptFaultsTest, ADialogThatLoopsIsStoppedWithItsLineWhileTheGameDrawsAndTheNextDialogOpens) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "scripts/loops.lua", "MakeDialog{ Window{ name = 'looping', w = 100, h = 100 } }\n"
                                               "while true do end\n");
    const std::string line = "scripts/loops.lua:2: script ran " + std::to_string(OC50::TWindowScript::kInstructionBudget) +
                             " instructions without waiting";
    Probe probe;
    int draws = 0;
    int drawsAtTheLoop = 0;
    probe.afterDraw = [&] { ++draws; };
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    // As the game opens its dialogs: the text goes to the main loop's coroutine.
    AddStep(probe, [&] {
        drawsAtTheLoop = draws;
        LuaDo("DoModal( 'scripts/loops.lua' )");
    });
    AddWait(probe, 10);
    probe.steps.push_back([&] {
        EXPECT_GE(draws, drawsAtTheLoop + 9) << "the game goes on drawing";
        EXPECT_EQ(1u, Count(Log(), line)) << Log();
        EXPECT_EQ(nullptr, TopModalChild("looping")) << "the dialog is closed";
        EXPECT_NE(nullptr, TopModalChild("quit")) << "the menu is on top again";
        return true;
    });
    // The menu's Options opens its dialog, whose OK closes it.
    AddPress(probe, "options");
    probe.steps.push_back([] { return TopModalChild("mutebox") != nullptr; });
    AddPress(probe, "ok");
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    EXPECT_EQ(0, Run(probe));
}

// Dialog files that would crash the game, freeze it or reach native code, opened as the game
// opens its dialogs: each ends with its one line, its modal is gone, the game goes on drawing and
// the menu's own dialogs still work.
TEST_F(ScriptFaultsTest, DialogFilesThatWouldCrashOrFreezeTheGameEndWithOneLineEach) {
    std::vector<qztest::HostileScript> rows(std::begin(qztest::kHostileScripts), std::end(qztest::kHostileScripts));
    rows.push_back({"string.rep('x', 1e9)", "string.rep: a result of"});
    rows.push_back({"while true do gDeferredCommand = function() while true do end end; Yield() end",
                    "instructions without waiting"});
    rows.insert(rows.end(), std::begin(qztest::kWindowNativeLoops), std::end(qztest::kWindowNativeLoops));
    // A file the dialog file runs under its own pcall, whose own pcall loop spends the grace: the
    // dialog goes on to close itself.
    rows.push_back({"pcall(dofile, 'scripts/wraps.lua') CloseWindow()", "instructions without waiting"});
    rows.push_back({"pcall(dofile, 'scripts/handles.lua') CloseWindow()", "instructions without waiting"});
    const std::string assets = UseOwnAssets({});
    for (const qztest::ScriptFile& file : qztest::kSpendingFiles)
        WriteOwnAsset(assets, file.name, std::string(file.text) + "\n");
    Probe probe;
    int draws = 0;
    probe.afterDraw = [&] { ++draws; };
    std::vector<std::string> logs;
    std::vector<int> drawn;
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string file = "scripts/row" + std::to_string(i) + ".lua";
        WriteOwnAsset(assets, file,
                      "MakeDialog{ Window{ name = 'row', w = 100, h = 100 } }\n" + std::string(rows[i].script) + "\n");
        AddStep(probe, [&, file, i] {
            drawn.push_back(draws);
            qztest::UseTimeLimitOf(&rows[i]);
            LuaDo("DoModal( '" + file + "' )");
        });
        AddWait(probe, 4);
        probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
        AddStep(probe, [&] {
            qztest::UseTimeLimitOf(nullptr);
            logs.push_back(Log());
            drawn.back() = draws - drawn.back();
        });
    }
    AddPress(probe, "options");
    probe.steps.push_back([] { return TopModalChild("mutebox") != nullptr; });
    AddPress(probe, "ok");
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(logs.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].script);
        const size_t before = i == 0 ? 0 : Count(logs[i - 1], rows[i].line);
        EXPECT_EQ(1u, Count(logs[i], rows[i].line) - before) << logs[i];
        EXPECT_GE(drawn[i], 4) << "the game goes on drawing";
    }
}

TEST_F(ScriptFaultsTest, AButtonWhoseCommandRaisesIsReportedInTheConsoleAndTheLogAndTheNextButtonWorks) {
    // Cheat mode, so the console is there to show the report.
    OC50::TSettings::SetDeveloperCheck([](const OC50::TString&, const OC50::TString&, const OC50::TString&) {
        return true;
    });
    Probe probe;
    AddDialogOverMenu(probe, "faults",
                      "Button{ name = 'raises', x = 10, y = 10, w = 200, h = 40, label = 'Raises', "
                      "  command = function() local broken = nil; return broken.field end }, "
                      "Button{ name = 'works', x = 10, y = 60, w = 200, h = 40, label = 'Works', "
                      "  command = function() gWorked = ( gWorked or 0 ) + 1 end }");
    AddPress(probe, "raises");
    std::string console;
    AddStep(probe, [&] { console = ConsoleText(); });
    AddPress(probe, "works");
    AddPress(probe, "works");
    std::string worked;
    AddStep(probe, [&] { worked = LuaEval("gWorked"); });
    AddCloseDialog(probe, "faults");
    // The menu's own commands run too: Options opens, OK closes it.
    AddPress(probe, "options");
    probe.steps.push_back([] { return TopModalChild("mutebox") != nullptr; });
    AddPress(probe, "ok");
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    EXPECT_EQ(0, Run(probe, "--cheat=code"));

    const std::string report = "Lua Error: [string \"gDialog_faults = PushModal('faults') MakeDial...\"]:1: attempt to "
                               "index local 'broken' (a nil value)\n\twhen running a command";
    EXPECT_NE(std::string::npos, console.find(report)) << console;
    EXPECT_EQ(1u, Count(Log(), report + "\nstack traceback:")) << Log();
    EXPECT_EQ("2", worked);
}

} // namespace
