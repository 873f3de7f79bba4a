// Work scripts leave to a frame or queue for the game, in the running game: messages posted and
// answered, asset lists loaded inside a run, atlases opened in a loop, a state kept most of its
// cap, an error hook that loops. Each row, as a dialog file and as a console line, ends with its
// one line; the game goes on drawing and answering clicks, what it holds stays bounded (its script
// state within its cap, its live heap within a bound), and Quit exits 0. How long its frames take
// meanwhile is measured by bench/script_frames_bench.
#include "core/shell/TSettings.h"
#include "core/shell/TWindowEvent.h"
#include "core/shell/developer_check.h"
#include "core/windows/TLuaBudget.h"
#include "core/windows/TLuaConsole.h"
#include "core/windows/TLuaConsoleWindow.h"
#include "core/windows/TLuaMemory.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "game/GameRun.h"
#include "game/LevelBot.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TClickSparkles.h"
#include "game/app/TGame.h"
#include "game/core/screens/TScreenFade.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/TMiniGame.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TWaiter.h"
#include "game/app/game_entry.h"
#include "support/HostileScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>

// A sanitizer's allocator holds freed blocks back and maps its own shadow: the resident memory of
// such a build measures the sanitizer and the machine, not the game.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QZ_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QZ_SANITIZED_HEAP 1
#endif
#endif
#ifdef QZ_SANITIZED_HEAP
// The sanitizers' allocator interface (GCC installs no header of it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace qzgametest;

size_t LinesSaying(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// What the game holds on the heap: the bytes of its live allocations as the allocator counts them
// (a sanitizer's own count, which leaves out the freed blocks it holds back; else glibc's, the
// arenas' blocks in use and the blocks it mapped for large allocations).
long LiveHeapMiB() {
#ifdef QZ_SANITIZED_HEAP
    const size_t bytes = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    const size_t bytes = info.uordblks + info.hblkhd;
#endif
    return static_cast<long>(bytes >> 20);
}

long ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4096 / (1024 * 1024);
}

// What the game holds from a start on, looked at once each row has ended: its live heap, and its
// resident memory, which the build players run bounds too.
struct HeldMemory {
    long heapAtStart = 0;
    long mostHeap = 0;
    long residentAtStart = 0;
    long mostResident = 0;

    void Start() {
        heapAtStart = mostHeap = LiveHeapMiB();
        residentAtStart = mostResident = ResidentMiB();
    }
    void Look() {
        mostHeap = std::max(mostHeap, LiveHeapMiB());
        mostResident = std::max(mostResident, ResidentMiB());
    }
    void ExpectWithin(long mostGrowthMiB) const {
        EXPECT_LT(mostHeap - heapAtStart, mostGrowthMiB) << "the live heap the rows leave the game holding";
#ifndef QZ_SANITIZED_HEAP
        EXPECT_LT(mostResident - residentAtStart, mostGrowthMiB) << "the resident memory, in the build players run";
#endif
    }
};

// The window script's state's allocator, or null.
const OC50::TLuaMemory* ScriptMemory() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    lua_State* L = manager && manager->GetScript() ? manager->GetScript()->GetOwnState() : nullptr;
    return OC50::TLuaMemory::Of(L);
}

// What the window script's state holds as its allocator counts it (its cap's measure).
size_t ScriptStateBytes() {
    const OC50::TLuaMemory* memory = ScriptMemory();
    return memory ? memory->GetUsed() : 0;
}

// The full collections made of the window script's state so far.
size_t ScriptCollections() {
    const OC50::TLuaMemory* memory = ScriptMemory();
    return memory ? memory->GetCollections() : 0;
}

// The full collections delivering a row's messages may make: a state kept near its cap is
// collected once for each sixteenth of its cap its runs allocate, not once a delivery (a row
// leaves up to 300 messages).
constexpr size_t kDeliveryCollections = 8;
// What the rows may add to what the game holds once each has ended: the window script's state
// kept near its cap with its garbage (128 MiB), the images and atlases the rows' lists load and
// the screens they reach, kept by the game's caches and the device, and the game's own. The work
// rows were seen to add 250 to 450 MiB of live heap (the sanitizer build's loader finishes the
// atlases inside later rows), the kept-full rows under 50; a game keeping 96 KiB of each message
// it delivers holds over 1,000 MiB more.
constexpr long kMostGrowthMiB = 600;

class ScriptFramesTest : public GameRun {};

struct Entry {
    const char* name;
    bool dialogFile;
};

TEST_F(ScriptFramesTest, WorkScriptsLeaveToTheFrameOrQueueForTheGameEndsWithOneLineAndTheGameGoesOn) {
    const std::string assets = UseOwnAssets({});
    for (const auto& file : qztest::kFrameWorkFiles)
        WriteOwnAsset(assets, file.name, file.text);
    for (const auto& file : qztest::kSpendingFiles)
        WriteOwnAsset(assets, file.name, file.text);
    struct Row {
        const qztest::FrameWork* work;
        bool dialogFile;
        std::string log;
        int drawn = 0;
        // Whether the messages the row left were all delivered, and the script state's full
        // collections from the row's end until then.
        bool delivered = false;
        size_t deliveryCollections = 0;
    };
    std::vector<Row> rows;
    for (const qztest::FrameWork& work : qztest::kFrameWork) {
        rows.push_back({&work, true, std::string(), 0, false, 0});
        if (!work.waits)
            rows.push_back({&work, false, std::string(), 0, false, 0});
    }
    Probe probe;
    // The row on, whose frames are counted (bench/script_frames_bench measures their time).
    Row* measuring = nullptr;
    size_t collectionsAtRowEnd = 0;
    // The most the window script's state held at the end of a frame while the rows ran.
    size_t mostStateBytes = 0;
    probe.afterDraw = [&] {
        mostStateBytes = std::max(mostStateBytes, ScriptStateBytes());
        if (measuring) {
            ++measuring->drawn;
            if (!measuring->delivered && OC50::TWindowManager::Instance()->GetQueuedMessageCount() == 0) {
                measuring->delivered = true;
                measuring->deliveryCollections = ScriptCollections() - collectionsAtRowEnd;
            }
        }
    };
    HeldMemory held;
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    const TScreenFade* fade = nullptr;
    const TClickSparkles* sparkles = nullptr;
    AddStep(probe, [&] {
        held.Start();
        fade = TScreenFade::Get();
        sparkles = TClickSparkles::Get();
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string file = "scripts/frames" + std::to_string(i) + ".lua";
        WriteOwnAsset(assets, file,
                      "MakeDialog{ Window{ name = 'row', w = 100, h = 100 } }\n" +
                          std::string(rows[i].work->row.script) + "\nCloseWindow()\n");
        AddStep(probe, [&, file, i] {
            qztest::UseTimeLimitOf(&rows[i].work->row);
            measuring = &rows[i];
            if (rows[i].dialogFile)
                LuaDo("DoModal( '" + file + "' )");
            else
                LuaDo(rows[i].work->row.script);
            collectionsAtRowEnd = ScriptCollections();
        });
        AddWait(probe, 30);
        // A click on the row's dialog where it still waits (the echo ends on it), then the menu
        // is on top again.
        AddStep(probe, [] { ClickTopModalChild("row"); });
        AddStep(probe, [&, i] { LuaDo(rows[i].work->after); });
        probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
        AddWait(probe, 4);
        AddStep(probe, [&, i] {
            measuring = nullptr;
            held.Look();
            qztest::UseTimeLimitOf(nullptr);
            rows[i].log = Log();
        });
    }
    // The menu's own dialogs answer: Options opens, and its OK closes it.
    probe.steps.push_back([] { return ClickTopModalChild("options"); });
    probe.steps.push_back([] { return TopModalChild("mutebox") != nullptr; });
    probe.steps.push_back([] { return ClickTopModalChild("ok"); });
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_LE(mostStateBytes, OC50::TWindowScript::kMemoryCap) << "the script state keeps within its cap";
    held.ExpectWithin(kMostGrowthMiB);

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(row.dialogFile ? "dialog file: " : "console line: ") + row.work->row.script);
        const std::string before = i == 0 ? std::string() : rows[i - 1].log;
        if (row.work->row.line) {
            EXPECT_EQ(1u, LinesSaying(row.log, row.work->row.line) - LinesSaying(before, row.work->row.line)) << row.log;
        }
        EXPECT_EQ(0u, LinesSaying(row.log, "not enough memory") - LinesSaying(before, "not enough memory")) << row.log;
        EXPECT_GE(row.drawn, 30) << "the game goes on drawing";
        // A delivery costs what its run does, not a collection of what the state keeps.
        if (!row.work->waits) {
            EXPECT_TRUE(row.delivered);
            EXPECT_LE(row.deliveryCollections, kDeliveryCollections) << "the messages a row leaves cost what their runs do";
        }
    }
}

// The files a dialog runs under its own pcall, run by the game's main coroutine in its own code
// (a main loop that runs the file a message names): each spends the grace and ends with its one
// line, and the coroutine goes on to its next line and to the messages after it, so the menu
// still answers.
TEST_F(ScriptFramesTest, AFileTheMainCoroutineRunsUnderItsOwnPcallSpendsTheGraceAndTheCoroutineGoesOn) {
    const std::string assets = UseOwnAssets({});
    for (const auto& file : qztest::kSpendingFiles)
        WriteOwnAsset(assets, file.name, file.text);
    WriteOwnAsset(assets, qztest::kPcallMainLoop.name, qztest::kPcallMainLoop.text);
    const qztest::HostileScript row = {"", qztest::kOwnPcallCaught, 200};
    struct FileRun {
        std::string log;
        int drawn = 0;
    };
    std::vector<FileRun> runs(std::size(qztest::kSpendingFiles));
    Probe probe;
    FileRun* measuring = nullptr;
    probe.afterDraw = [&] {
        if (measuring)
            ++measuring->drawn;
    };
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string file = qztest::kSpendingFiles[i].name;
        AddStep(probe, [&, file, i] {
            qztest::UseTimeLimitOf(&row);
            measuring = &runs[i];
            LuaDo("PostMessage(CreateNamedMessage(kUserMessageBase, '" + file + "'))");
        });
        probe.steps.push_back([file] { return LuaEval("gWentOn") == file; });
        AddWait(probe, 30);
        AddStep(probe, [&, i] {
            measuring = nullptr;
            qztest::UseTimeLimitOf(nullptr);
            runs[i].log = Log();
        });
    }
    // The menu's own dialogs answer: Options opens, and its OK closes it.
    probe.steps.push_back([] { return ClickTopModalChild("options"); });
    probe.steps.push_back([] { return TopModalChild("mutebox") != nullptr; });
    probe.steps.push_back([] { return ClickTopModalChild("ok"); });
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(qztest::kSpendingFiles[i].name);
        const std::string before = i == 0 ? std::string() : runs[i - 1].log;
        EXPECT_EQ(1u, LinesSaying(runs[i].log, row.line) - LinesSaying(before, row.line)) << runs[i].log;
        EXPECT_EQ(0u, LinesSaying(runs[i].log, "resuming the script's coroutine")) << runs[i].log;
        EXPECT_GE(runs[i].drawn, 30) << "the game goes on drawing";
    }
}

// The console's panel in cheat mode, as ConsoleInTheGameTest drives it: through the game's
// message hook.
class ScriptFramesConsoleTest : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        OC50::TSettings::SetDeveloperCheck([](const OC50::TString&, const OC50::TString&, const OC50::TString&) {
            return true;
        });
    }
    void TearDown() override {
        OC50::TSettings::SetDeveloperCheck(&OC50::CheckDeveloperCode);
        GameRun::TearDown();
    }
};

void FramesHook(int kind, int code = 0) {
    OC50::TWindowEvent event;
    event.kind = kind;
    event.code = code;
    GameMessageHook(&event);
}

void FramesToggleConsole() { FramesHook(OC50::TWindowEvent::KeyDown, OC50::TLuaConsole::kToggleKey); }

// Types the line into the console's input line and enters it.
void FramesTypeLine(const std::string& line) {
    if (auto* input = static_cast<OC50::TText*>(OC50::LuaConsole().GetState().inputLine.Get()))
        input->SetText(line.c_str());
    FramesHook(OC50::TWindowEvent::Char, 13);
}

std::string FramesConsoleText() {
    const OC50::TLuaConsoleWindow* window = OC50::LuaConsole().GetWindow();
    return window ? window->GetText().CStr() : "";
}

// The level window in play, its start panel gone.
bool LevelInPlay() { return LevelWindow() && LevelWindow()->GetState() == TGame::kPlaying; }

TMiniGame* MiniGameWindow() {
    return dynamic_cast<TMiniGame*>(OC50::TWindowManager::Instance()->GetRootWindow()->FindChild("minigame", -1));
}

// What a screen in progress left alive: nothing, once the game is back at its menu.
std::string LeftAlive() {
    std::string left;
    if (LevelWindow())
        left += " the level window";
    if (TLevelSession::GetInstance())
        left += " a level session";
    if (MiniGameWindow())
        left += " the mini-game window";
    if (TMiniGameSession::GetInstance())
        left += " a mini-game session";
    if (TStoreObjectHolder::GetInstance())
        left += " the store's holder";
    return left;
}

// From the menu by its Play button to the map, a level chosen there (its cut scene skipped, as
// the first level's comes first) and under its start panel.
void AddToStartPanel(Probe& probe) {
    AddClickUntil(probe, "play", [] { return TopModalChild("metamap") != nullptr; });
    AddStep(probe, [] { LuaDo("SelectLevel(1) ButtonStartClick()"); });
    probe.steps.push_back([skipped = false]() mutable {
        if (TopModalChild("cutscene") && !skipped) {
            LuaDo("SkipButtonClick()");
            skipped = true;
        }
        return TopModalChild("start") != nullptr;
    });
}

void AddToLevelInPlay(Probe& probe) {
    AddToStartPanel(probe);
    AddClickUntil(probe, "play", LevelInPlay);
}

// A screen the state is filled on, reached from the menu as a player reaches it; the last step
// waits until it is in progress.
struct Screen {
    const char* name;
    std::function<void(Probe&)> reach;
};

// A script that fills the window script's state and keeps it, typed as a console line and run as
// a dialog file, at the menu and while other screens are in progress: a level in play (guests
// seated, the waiter on his way), its pause dialog, its fade-in caught mid-way, a mini-game level
// in play and the store. The state starts again with one line naming the run, whatever was in
// progress ends with its screen, the game comes back to its menu, and the game's own commands
// work after it: a plain console line prints, the menu's Options opens and closes, Play leads
// through the map to a level that starts and ends by its own panels, memory stays bounded, and
// Quit exits 0.
TEST_F(ScriptFramesConsoleTest, AStateKeptFullStartsAgainAndTheGamesOwnCommandsWork) {
    const std::string assets = UseOwnAssets({});
    LevelResult botResult;
    LevelBot bot(botResult, {[](int x, int y) { SendClick(x, y); }, [](int x, int y) { SendMouseMove(x, y); }});
    const std::vector<Screen> screens = {
        {"the menu", [](Probe&) {}},
        {"a level in play",
         [&bot](Probe& probe) {
             AddToLevelInPlay(probe);
             probe.steps.push_back([&bot] {
                 bot.Frame(0.016);
                 TLevelSession* session = TLevelSession::GetInstance();
                 TCharacterHolder* characters = session ? session->GetCharacterHolder() : nullptr;
                 TWaiter* waiter = characters ? characters->GetWaiter() : nullptr;
                 return waiter && characters->GetCustomerCount() > 0 && !waiter->IsIdle();
             });
         }},
        {"a level's pause dialog",
         [](Probe& probe) {
             AddToLevelInPlay(probe);
             AddStep(probe, [] { SendChar(27); });
             probe.steps.push_back([] { return TopModalChild("pause") != nullptr; });
         }},
        {"a level's fade-in",
         [](Probe& probe) {
             AddClickUntil(probe, "play", [] { return TopModalChild("metamap") != nullptr; });
             AddStep(probe, [] { LuaDo("SelectLevel(1) ButtonStartClick()"); });
             probe.steps.push_back([skipped = false]() mutable {
                 if (TopModalChild("cutscene") && !skipped) {
                     LuaDo("SkipButtonClick()");
                     skipped = true;
                 }
                 const TGame* game = LevelWindow();
                 return game && game->GetState() == TGame::kFadingIn && game->GetFadeAlpha() > 0.0f &&
                        game->GetFadeAlpha() < 1.0f;
             });
         }},
        {"a mini-game level in play",
         [](Probe& probe) {
             AddStep(probe, [] {
                 SetLevelNumber(6);
                 LuaDo("SetGamePart(5); SwapToModal('scripts/loader.lua');");
             });
             probe.steps.push_back([] { return TopModalChild("mg_start") != nullptr; });
             AddClickUntil(probe, "play", [] { return MiniGameWindow() && MiniGameWindow()->GetState() == TMiniGame::kPlaying; });
         }},
        {"the store",
         [](Probe& probe) {
             AddStep(probe, [] {
                 SetLevelNumber(6);
                 LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');");
             });
             probe.steps.push_back([] { return TopModalChild("btn_antiquary") != nullptr; });
         }},
    };
    struct Row {
        const qztest::HostileScript* script;
        bool dialogFile;
        const Screen* screen;
        std::string file;
        std::string logBefore;
        std::string logAtRestart;
        std::string logAfter;
        std::string consoleAfter;
        std::string leftAtMenu;
        // The veil and the click effects the game put on top at start-up are the same windows.
        bool sameTopWindows = false;
        bool levelEnded = false;
    };
    std::vector<Row> rows;
    const auto addRow = [&](const qztest::HostileScript& script, bool dialogFile, const Screen& screen) {
        const std::string file = "scripts/kept" + std::to_string(rows.size()) + ".lua";
        if (dialogFile)
            WriteOwnAsset(assets, file,
                          "MakeDialog{ Window{ name = 'row', w = 100, h = 100 } }\n" + std::string(script.script) +
                              "\nCloseWindow()\n");
        rows.push_back({&script, dialogFile, &screen, file, {}, {}, {}, {}, {}, false, false});
    };
    for (const qztest::HostileScript& script : qztest::kKeptFull)
        for (const bool dialogFile : {false, true})
            addRow(script, dialogFile, screens[0]);
    for (size_t s = 1; s < screens.size(); ++s)
        addRow(qztest::kKeptFull[0], false, screens[s]);
    addRow(qztest::kKeptFull[1], true, screens[1]);

    Probe probe;
    HeldMemory held;
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    const TScreenFade* fade = nullptr;
    const TClickSparkles* sparkles = nullptr;
    AddStep(probe, [&] {
        held.Start();
        fade = TScreenFade::Get();
        sparkles = TClickSparkles::Get();
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        row.screen->reach(probe);
        AddStep(probe, [this, &row] {
            row.logBefore = Log();
            FramesToggleConsole();
            qztest::UseTimeLimitOf(row.script);
            FramesTypeLine(row.dialogFile ? "DoModal('" + row.file + "')" : row.script->script);
            qztest::UseTimeLimitOf(nullptr);
        });
        // The script starts again at the next frame's update; the menu it brings up would ask for
        // a first player's name, which this test leaves out as GameRun does.
        probe.steps.push_back([this, &row] {
            if (LinesSaying(Log(), row.script->line) <= LinesSaying(row.logBefore, row.script->line))
                return false;
            row.logAtRestart = Log();
            LuaDo("gAskFirstPlayer = false");
            return true;
        });
        probe.steps.push_back([&row, &fade, &sparkles] {
            if (!TopModalChild("quit"))
                return false;
            row.leftAtMenu = LeftAlive();
            row.sameTopWindows = TScreenFade::Get() == fade && TClickSparkles::Get() == sparkles;
            return true;
        });
        AddStep(probe, [i] { FramesTypeLine("print('a plain line ' .. " + std::to_string(i) + " * 2)"); });
        AddWait(probe, 2);
        AddStep(probe, [&row] {
            row.consoleAfter = FramesConsoleText();
            FramesToggleConsole();
        });
        probe.steps.push_back([] { return ClickTopModalChild("options"); });
        probe.steps.push_back([] { return TopModalChild("mutebox") != nullptr; });
        probe.steps.push_back([] { return ClickTopModalChild("ok"); });
        probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
        // A level played from the menu, left by its own panels: the level window's message
        // function and its panels' scripts run on the new state.
        AddToLevelInPlay(probe);
        // Its clock runs, and Escape brings up its pause dialog, which Continue closes.
        probe.steps.push_back([] { return TAppLevelSession::Get() && TAppLevelSession::Get()->GetPlayTime() > 1.0; });
        AddStep(probe, [] { SendChar(27); });
        probe.steps.push_back([] { return TopModalChild("pause") != nullptr; });
        AddClickUntil(probe, "continue", [] { return !TopModalChild("pause") && LevelInPlay(); });
        AddStep(probe, [] {
            SendKey('G');
            SendKey('Y');
        });
        probe.steps.push_back([] { return TopModalChild("result") != nullptr; });
        AddClickUntil(probe, "menu", [&row] {
            row.levelEnded = row.levelEnded || (TopModalChild("result") && LevelWindow() && LevelWindow()->GetHud());
            return TopModalChild("quit") != nullptr;
        });
        AddStep(probe, [&] {
            held.Look();
            row.logAfter = Log();
        });
    }
    AddQuitSteps(probe);
    EXPECT_EQ(0, Run(probe, "--cheat=code"));
    held.ExpectWithin(kMostGrowthMiB);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(row.screen->name) + (row.dialogFile ? ", dialog file: " : ", console line: ") +
                     row.script->script);
        const std::string& line = row.script->line;
        EXPECT_EQ(1u, LinesSaying(row.logAfter, line) - LinesSaying(row.logBefore, line)) << row.logAfter;
        // The line names the run that filled the state, never one after it: the file's line or
        // the console line's chunk where the run passed the budget's hook. Large strings fill it
        // in a few instructions, which may pass no hook.
        const size_t at = row.logAfter.find("the windows' script state keeps", row.logBefore.size());
        ASSERT_NE(std::string::npos, at) << row.logAfter;
        const size_t lineStart = row.logAfter.rfind('\n', at) + 1;
        const std::string named = row.logAfter.substr(lineStart, at - lineStart);
        if (row.script == &qztest::kKeptFull[0]) {
            const std::string place =
                row.dialogFile ? row.file + ":2: " : "[string \"" + std::string(row.script->script).substr(0, 20);
            EXPECT_NE(std::string::npos, named.find(place)) << named;
        }
        EXPECT_EQ(std::string::npos, named.find("mainloop.lua")) << named;
        EXPECT_EQ(0u, LinesSaying(row.logAfter, "not enough memory") - LinesSaying(row.logAtRestart, "not enough memory"))
            << row.logAfter.substr(row.logAtRestart.size());
        EXPECT_EQ("", row.leftAtMenu);
        EXPECT_TRUE(row.sameTopWindows);
        EXPECT_NE(std::string::npos, row.consoleAfter.find("\na plain line " + std::to_string(i * 2)))
            << row.consoleAfter;
        EXPECT_TRUE(row.levelEnded);
        // Nothing of the game's own goes wrong after the restart: no error, nothing missing.
        EXPECT_EQ(std::vector<std::string>(),
                  LogProblemsNaming(row.logAfter.substr(row.logAtRestart.size()), {"Warning", "not found", "ERROR"}));
    }
}

} // namespace
