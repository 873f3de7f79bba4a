// The mini-game window in the running game (MiniGameRun.h). Shown: the steps on which the fades
// end, each message in each state, the exits of the closing fade, the level values read through
// the one lookup, the tick and the end of a clocked level, the window going in every state, and
// bad messages and keys.
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_tables.h"
#include "game/minigame/MiniGameRun.h"
#include "support/ReusedAddress.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace minigametest {

using namespace mgtest;

class MiniGameWindowTest : public MiniGameRun {
protected:
    void TearDown() override {
        TMiniGameSession::SetCreator(nullptr);
        MiniGameRun::TearDown();
    }
    // The cursor the platform shows: 1 the hand ("cursor/arrow_a"), else 0.
    static int ShownCursor() {
        const auto hand = TResourceManager::GetInstance()->GetCursorTexture("cursor/arrow_a");
        return hand && OC50::TPlatform::GetInstance()->GetData()->GetCursorImage() == hand ? 1 : 0;
    }
};

// The running session, each one made at the address of the one deleted before it.
class ReusedAddressSession : public TMiniGameSession {
public:
    static TMiniGameSession* Make() { return new ReusedAddressSession(); }
    static void* operator new(std::size_t size) { return qztest::ReusedAddress<ReusedAddressSession>::Allocate(size); }
    static void operator delete(void* pointer) { qztest::ReusedAddress<ReusedAddressSession>::Free(pointer); }
};

// The fade-in ends on the 12th 16 ms step after "show" (1 - 12 x 1.7 x 0.016 is the first value
// at or below 0.7), the start panel opens in that step and returns the pause "show" took; the
// level-start banner holds the clock; Y ends the level as the clock would (no fruit flies yet),
// the finish panel opens with its sound in the next step; the closing fade ends on the 21st step
// and hands game level 3 back to the level screen.
TEST_F(MiniGameWindowTest, FadesEndOnTheirStepsAndTheLevelRunsEmptyToItsExit) {
    Probe probe;
    StartOnTestClock(probe);
    auto fadeIn = std::make_shared<int>(0);
    auto fadeOut = std::make_shared<int>(0);
    auto ran = std::make_shared<std::string>();
    std::vector<std::string> seen;
    Do(probe, [] { SetLevelNumber(3); });
    Do(probe, [] {
        SetMgLevelNumber(1);
        LuaDo("SetGamePart(5) gRealSwap('scripts/loader.lua')");
    });
    Add(probe, [&] {
        if (!MiniGame())
            return false;
        seen.push_back("made: state " + std::to_string(MiniGame()->GetState()) + " pause " +
                       std::to_string(PauseCount()) + " " + Ran());
        *fadeIn = 0;
        return true;
    });
    // The UI time of each step and the fade after it.
    std::vector<std::pair<double, float>> fades;
    Add(probe, [&] {
        ++*fadeIn;
        fades.emplace_back(double(TGlobals::GetInstance()->GetUITimer().GetDelta()), MiniGame()->GetFadeAlpha());
        return MiniGame()->GetState() == TMiniGame::kStartPanel;
    });
    Do(probe, [&] {
        seen.push_back("start panel: fade " + std::to_string(MiniGame()->GetFadeAlpha()) + " pause " +
                       std::to_string(PauseCount()) + " " + Ran());
        Send("gameplay");
        SetCheats(true);
    });
    Frames(probe, 3);
    Do(probe, [&] {
        TMiniGameSession* session = MiniGame()->GetSession();
        seen.push_back("playing: time " + std::to_string(session->GetTimeLeft()) + " " + Ran());
        SendKey('Y');
    });
    Add(probe, [&] {
        if (MiniGame()->GetState() != TMiniGame::kFinishPanel)
            return false;
        seen.push_back("finish: time " + std::to_string(MiniGame()->GetSession()->GetTimeLeft()) + " " + Ran());
        Send("main_game");
        *fadeOut = 0;
        return true;
    });
    AddUntilSwap(probe, fadeOut, ran);
    Do(probe, [&] {
        seen.push_back("exit: session " + std::to_string(TMiniGameSession::GetInstance() != nullptr) + " pause " +
                       std::to_string(PauseCount()) + " " + *ran);
    });
    EXPECT_EQ(0, Run(probe));
    // The UI timer runs in the screens' steps only, so the window's first step carries the loader's
    // frames too: 10 steps, 12 of 16 ms. The 11th 16 ms leaves 0.7008, the 12th ends the fade.
    ASSERT_EQ(10, *fadeIn);
    double uiTime = 0.0;
    for (const auto& [seconds, alpha] : fades)
        uiTime += seconds;
    EXPECT_NEAR(12 * 0.016, uiTime, 1e-6);
    EXPECT_NEAR(0.048, fades.front().first, 1e-6);
    EXPECT_NEAR(0.7008f, fades[8].second, 1e-5f);
    EXPECT_EQ(0.0f, fades[9].second);
    EXPECT_EQ(21, *fadeOut);
    const std::vector<std::string> expected = {
        "made: state 0 pause 1 Part 5; Swap scripts/minigame/minigame.lua",
        "start panel: fade 0.000000 pause 0 Modal scripts/minigame/start.lua",
        "playing: time 30.000000 ",
        "finish: time 0.000000 Modal scripts/minigame/finish.lua +mg_level_finish.ogg",
        "exit: session 0 pause 0 Part 2; Swap scripts/loader.lua",
    };
    EXPECT_EQ(expected, seen);
}

// Each message in each state, sent twice through the Lua function: the state, exit action and
// game pause count after it. Every case starts from a level shown anew after "next_level" (exit
// action 1), brought on to the state by the messages that lead there.
TEST_F(MiniGameWindowTest, EachMessageInEachStateSetsStateExitAndPause) {
    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 2);
    std::vector<std::string> rows;
    std::vector<std::string> effects;
    Do(probe, [&] {
        const char* const kToState[] = {"", "start_panel", "gameplay", "finish_panel", "hide"};
        for (const char* message : {"show", "start_panel", "gameplay", "finish_panel", "hide", "prev_level",
                                    "next_level", "restart_level", "main_game", "main_menu", "SHOW", ""}) {
            std::string row = std::string(message) + ":";
            for (int state = 0; state < 5; ++state) {
                Send("next_level");
                Send("show");
                for (int step = 1; step <= state; ++step)
                    Send(kToState[step]);
                Ran();
                Send(message);
                const std::string once = Ran();
                Send(message);
                Ran();
                if (state == 0)
                    effects.push_back(std::string(message) + ": " + once);
                TMiniGame* window = MiniGame();
                row += " " + std::to_string(window->GetState()) + "/" + std::to_string(window->GetPendingAction()) +
                       "/" + std::to_string(PauseCount());
            }
            rows.push_back(row);
        }
        Send("show");
    });
    EXPECT_EQ(0, Run(probe));
    // Columns: from the states 0 to 4; each "state/exit action/pause count".
    const std::vector<std::string> expectedRows = {
        "show: 0/1/1 0/1/1 0/1/1 0/1/1 0/1/1",
        "start_panel: 1/1/0 1/1/0 1/1/0 1/1/0 1/1/0",
        "gameplay: 2/1/0 2/1/0 2/1/0 2/1/0 2/1/0",
        "finish_panel: 3/1/1 3/1/0 3/1/0 3/1/0 3/1/0",
        "hide: 4/1/1 4/1/0 4/1/0 4/1/0 4/1/0",
        "prev_level: 4/0/1 4/0/0 4/0/0 4/0/0 4/0/0",
        "next_level: 4/1/1 4/1/0 4/1/0 4/1/0 4/1/0",
        "restart_level: 4/2/1 4/2/0 4/2/0 4/2/0 4/2/0",
        "main_game: 4/3/1 4/3/0 4/3/0 4/3/0 4/3/0",
        "main_menu: 4/4/1 4/4/0 4/4/0 4/4/0 4/4/0",
        "SHOW: 0/1/1 1/1/0 2/1/0 3/1/0 4/1/0",
        ": 0/1/1 1/1/0 2/1/0 3/1/0 4/1/0",
    };
    EXPECT_EQ(expectedRows, rows);
    // What each runs (the same in every state).
    const std::vector<std::string> expectedEffects = {
        "show: ",
        "start_panel: Modal scripts/minigame/start.lua",
        "gameplay: ",
        "finish_panel: Modal scripts/minigame/finish.lua +mg_level_finish.ogg",
        "hide: ", "prev_level: ", "next_level: ", "restart_level: ", "main_game: ", "main_menu: ", "SHOW: ", ": ",
    };
    EXPECT_EQ(expectedEffects, effects);
}

// The closing fade's exits, one after another in one window: "hide" in a new window goes to the
// next level; after "restart_level" it restarts again; "prev_level" on level 1 plays level 1;
// "next_level" on level 6 leads to the main menu; "main_game" leads to the level screen from game
// levels 3 and 21 (the first of world 2) and to the store from 5 and 22. A second closing message
// in the fade starts it again from clear, and only the last exit counts.
TEST_F(MiniGameWindowTest, ClosingExitsLeadToTheirLevelsAndParts) {
    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 1);
    std::vector<std::string> seen;
    auto steps = std::make_shared<int>(0);
    auto ran = std::make_shared<std::string>();
    // A message, then the closing fade to its end: the level shown next, or the part handed over.
    auto close = [&](const std::string& message, std::function<void()> before) {
        Do(probe, [message, before, steps] {
            before();
            Send(message);
            *steps = 0;
        });
        Add(probe, [&seen, steps, ran, message] {
            ++*steps;
            TMiniGame* window = MiniGame();
            if (LuaEval("#gRan") != "0") {
                seen.push_back(message + ": " + Ran() + " after " + std::to_string(*steps));
                Send("show");
                return true;
            }
            if (window->GetState() != TMiniGame::kFadingIn)
                return false;
            seen.push_back(message + ": level " + std::to_string(GetMgLevelNumber()) + " after " +
                           std::to_string(*steps));
            return true;
        });
    };
    close("hide", [] {});
    close("restart_level", [] {});
    close("hide", [] {});
    close("prev_level", [] { SetMgLevelNumber(1); });
    close("next_level", [] { SetMgLevelNumber(6); });
    for (int level : {3, 5, 21, 22})
        close("main_game", [level] { SetLevelNumber(level); });
    // Two closing messages in one fade: the second 11 steps after the first.
    Do(probe, [] { Send("restart_level"); });
    Frames(probe, 10);
    Do(probe, [&seen, steps] {
        seen.push_back("fade before " + std::to_string(MiniGame()->GetFadeAlpha()));
        Send("main_menu");
        seen.push_back("fade after " + std::to_string(MiniGame()->GetFadeAlpha()));
        *steps = 0;
    });
    AddUntilSwap(probe, steps, ran);
    Do(probe, [&seen, steps, ran] { seen.push_back("last: " + *ran + " after " + std::to_string(*steps)); });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "hide: level 2 after 21",
        "restart_level: level 2 after 21",
        "hide: level 2 after 21",
        "prev_level: level 1 after 21",
        "next_level: Part 1; Swap scripts/loader.lua after 21",
        "main_game: Part 2; Swap scripts/loader.lua after 21",
        "main_game: Part 3; Swap scripts/loader.lua after 21",
        "main_game: Part 2; Swap scripts/loader.lua after 21",
        "main_game: Part 3; Swap scripts/loader.lua after 21",
        "fade before 0.528000",
        "fade after 0.000000",
        "last: Part 1; Swap scripts/loader.lua after 21",
    };
    EXPECT_EQ(expected, seen);
}

// The level's values through the one lookup, over a level file of bad times: the stored level is
// held to 1..6, a missing level plays the nearest lower one (with its warning), and a time that is
// no positive finite number gives a level without time, which ends in its first step of play.
TEST_F(MiniGameWindowTest, LevelTimesComeFromTheOneLookupAndBadTimesEndTheLevelAtOnce) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "minigame/levels.xml",
                  "<levels><level01 level_time='nan'/><level02 level_time='-1'/><level03 level_time='1e30'/>"
                  "<level04 level_time='abc'/><level06 level_time='20'/></levels>");
    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 1);
    std::vector<std::string> seen;
    Do(probe, [&seen] {
        for (int stored : {0, 1, 2, 3, 4, 5, 6, 7, INT_MAX}) {
            SetStoredMgLevel(stored);
            Send("show");
            const TMiniGameSession* session = MiniGame()->GetSession();
            char line[160];
            std::snprintf(line, sizeof line, "%d: time %g ratio %g", stored, double(session->GetLevelTime()),
                          double(session->GetTimeRatio()));
            seen.push_back(line);
        }
        SetStoredMgLevel(2);
        Send("show");
        Send("gameplay");
        Ran();
    });
    Add(probe, [&seen] {
        seen.push_back("state " + std::to_string(MiniGame()->GetState()) + " " + Ran());
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "0: time 0 ratio 0",
        "1: time 0 ratio 0",
        "2: time 0 ratio 0",
        "3: time 3600 ratio 1",
        "4: time 0 ratio 0",
        "5: time 0 ratio 0",
        "6: time 20 ratio 1",
        "7: time 20 ratio 1",
        "2147483647: time 20 ratio 1",
        "state 3 Modal scripts/minigame/finish.lua +mg_level_finish.ogg",
    };
    EXPECT_EQ(expected, seen);
    const std::vector<std::string> problems = LogProblemsNaming(Log(), {"minigame/levels.xml"});
    // Each bad time once each time its level is shown; level 5 plays level 4 in its place.
    size_t nan = 0, abc = 0, fallback = 0;
    for (const std::string& line : problems) {
        nan += line.find("level_time \"nan\"") != std::string::npos;
        abc += line.find("level_time \"abc\"") != std::string::npos;
        fallback += line.find("has no \"level05\"; level 4 is played in its place") != std::string::npos;
    }
    EXPECT_EQ(3u, nan);      // the mini-game's first show, stored 0 and 1
    EXPECT_EQ(2u, abc);      // 4, and 5 in its place
    EXPECT_EQ(1u, fallback);
}

// A 20 s level played on the game's clock: the tick sounds once, in the first step whose time
// left is below 5 s, and the level ends in the step its time runs out, as Y ends it.
TEST_F(MiniGameWindowTest, ClockedLevelTicksOnceBelowFiveSecondsAndEndsWhenItsTimeRunsOut) {
    const std::string assets = UseOwnAssets({});
    // No fruits: the level's end waits for none.
    WriteOwnAsset(assets, "minigame/levels.xml", "<levels><level01 level_time='20'/></levels>");
    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 1);
    auto start = std::make_shared<int>(0);
    AddUntilState(probe, TMiniGame::kStartPanel, start);
    struct Frame {
        float timeLeft;
        std::string ran;
        int state;
    };
    std::vector<Frame> frames;
    Do(probe, [] {
        Ran();
        Send("gameplay");
    });
    Add(probe, [&frames] {
        TMiniGameSession* session = MiniGame()->GetSession();
        frames.push_back({session->GetTimeLeft(), Ran(), MiniGame()->GetState()});
        return MiniGame()->GetState() != TMiniGame::kPlaying;
    });
    EXPECT_EQ(0, Run(probe));
    ASSERT_GT(frames.size(), 2u);
    std::vector<size_t> ticks;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].ran.find("time_tick") != std::string::npos)
            ticks.push_back(i);
    ASSERT_EQ(1u, ticks.size());
    EXPECT_LT(frames[ticks[0]].timeLeft, 5.0f);
    EXPECT_GE(frames[ticks[0] - 1].timeLeft, 5.0f);
    // After the level-start banner, 20 s of 16 ms steps: the 1250th takes the time to 0 (in
    // float, a hair either side).
    const Frame& last = frames.back();
    EXPECT_EQ(TMiniGame::kFinishPanel, last.state);
    EXPECT_LE(last.timeLeft, 0.0f);
    EXPECT_GT(frames[frames.size() - 2].timeLeft, 0.0f);
    size_t running = 0;
    for (const Frame& frame : frames)
        running += frame.timeLeft < 20.0f;
    EXPECT_NEAR(1250.0, double(running), 1.0);
    EXPECT_EQ("Modal scripts/minigame/finish.lua +mg_level_finish.ogg", last.ran);
}

// The window goes (the main menu swapped in for real) in each state: the session goes with it,
// the game pause it held is returned, the hand cursor is the arrow again and the Lua function is
// gone; the road into the mini-game and out again runs five times under the sanitizers.
TEST_F(MiniGameWindowTest, WindowGoingInEveryStateLeavesNoSessionPauseCursorOrFunction) {
    Probe probe;
    StartOnTestClock(probe);
    std::vector<std::string> seen;
    const char* const kToState[] = {"", "start_panel", "gameplay", "finish_panel", "hide"};
    for (int state = 0; state < 5; ++state) {
        AddMiniGame(probe, 1);
        Do(probe, [state, kToState] {
            for (int step = 1; step <= state; ++step)
                Send(kToState[step]);
            // A fruit under the pointer as play stops.
            SetGameCursor(1);
            LuaDo("gRealPart(1) gRealSwap('scripts/loader.lua')");
        });
        Add(probe, [] { return TopModalChild("mainmenu") != nullptr && MiniGame() == nullptr; });
        Do(probe, [&seen, state] {
            seen.push_back(std::to_string(state) + ": session " +
                           std::to_string(TMiniGameSession::GetInstance() != nullptr) + " pause " +
                           std::to_string(PauseCount()) + " cursor " + std::to_string(ShownCursor()) + " " +
                           LuaEval("SendMiniGameMessage"));
        });
    }
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "0: session 0 pause 0 cursor 0 nil", "1: session 0 pause 0 cursor 0 nil", "2: session 0 pause 0 cursor 0 nil",
        "3: session 0 pause 0 cursor 0 nil", "4: session 0 pause 0 cursor 0 nil",
    };
    EXPECT_EQ(expected, seen);
}

// A second mini-game window takes the level over, its session made at the address of the first
// window's; the first one's end takes neither its session nor its function, and the second
// window's end takes both.
TEST_F(MiniGameWindowTest, ASecondWindowKeepsItsSessionMadeAtTheFirstsAddressWhenTheFirstGoes) {
    Probe probe;
    StartOnTestClock(probe);
    probe.afterInit = [init = probe.afterInit] {
        init();
        TMiniGameSession::SetCreator(&ReusedAddressSession::Make);
    };
    AddMiniGame(probe, 1);
    std::vector<std::string> seen;
    TMiniGame* first = nullptr;
    const auto second = [] {
        OC50::TWindow* root = OC50::TWindowManager::Instance()->GetRootWindow();
        return root ? dynamic_cast<TMiniGame*>(root->FindChild("second", -1)) : nullptr;
    };
    const auto running = [] {
        const TMiniGameSession* session = TMiniGameSession::GetInstance();
        return std::string(!session ? "none"
                           : session == qztest::ReusedAddress<ReusedAddressSession>::Address() ? "in the shared block"
                                                                                             : "elsewhere");
    };
    Do(probe, [&] {
        first = MiniGame();
        seen.push_back("one window: session " + running());
        LuaDo("MakeDialog { MiniGameWindow { name = 'second', x = 0, y = 0, w = 1024, h = 768 } }");
    });
    Add(probe, [&] { return second() != nullptr; });
    Do(probe, [&] {
        seen.push_back(std::string("two windows: first's session ") + (first->GetSession() ? "yes" : "none") +
                       ", second's " + (second()->GetSession() ? "yes" : "none") + ", running " + running());
        LuaDo("DestroyWindow('minigame')");
    });
    Do(probe, [&] {
        seen.push_back(std::string("first gone: second's session ") + (second()->GetSession() ? "yes" : "none") +
                       ", running " + running() + ", " + LuaEval("type(SendMiniGameMessage)"));
        LuaDo("DestroyWindow('second')");
    });
    Do(probe, [&] {
        seen.push_back("both gone: running " + running() + ", pause " + std::to_string(PauseCount()) + ", " +
                       LuaEval("type(SendMiniGameMessage)"));
    });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "one window: session in the shared block",
        "two windows: first's session none, second's yes, running in the shared block",
        "first gone: second's session yes, running in the shared block, function",
        "both gone: running none, pause 0, nil",
    };
    EXPECT_EQ(expected, seen);
}

// Messages of no text, a number, a table and a megabyte change nothing; Escape opens the
// mini-game's pause dialog in every state; the hand cursor goes when play stops; the cheat keys:
// H with a best score at the int's end, B and N close the level, nothing without the cheat mode.
TEST_F(MiniGameWindowTest, BadMessagesEscapeCursorAndCheatKeys) {
    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 1);
    std::vector<std::string> seen;
    auto describe = [] {
        TMiniGame* window = MiniGame();
        return std::to_string(window->GetState()) + "/" + std::to_string(window->GetPendingAction()) + " " + Ran();
    };
    Do(probe, [&] {
        Send("start_panel");
        Send("gameplay");
        Ran();
        LuaDo("SendMiniGameMessage(nil) SendMiniGameMessage(5) SendMiniGameMessage({}) SendMiniGameMessage()");
        LuaDo("SendMiniGameMessage(string.rep('x', 1048576))");
        LuaDo("SendMiniGameMessage(string.rep('show', 262144))");
        seen.push_back("bad: " + describe());
    });
    const char* const kToState[] = {"show", "start_panel", "gameplay", "finish_panel", "hide"};
    for (const char* message : kToState) {
        Do(probe, [message] {
            Send(message);
            Ran();
            SendChar(27);
        });
        Do(probe, [&seen, message, describe] { seen.push_back(std::string("escape in ") + message + ": " + describe()); });
    }
    Do(probe, [&] {
        Send("show");
        Send("gameplay");
        SetGameCursor(1);
        Send("finish_panel");
        seen.push_back("cursor after finish " + std::to_string(ShownCursor()));
        Send("gameplay");
        SetGameCursor(1);
        Send("main_menu");
        seen.push_back("cursor after closing " + std::to_string(ShownCursor()));
        Send("show");
        Ran();
        SendKey('H');
        SendKey('B');
    });
    Do(probe, [&] {
        seen.push_back("no cheats: score " + std::to_string(MiniGame()->GetSession()->GetScore()) + " " + describe());
        SetCheats(true);
        SetMgLevelScore(INT_MAX);
        SendKey('H');
    });
    Do(probe, [&] {
        seen.push_back("H: score " + std::to_string(MiniGame()->GetSession()->GetScore()));
        SendKey('B');
    });
    Do(probe, [&] {
        seen.push_back("B: " + describe());
        Send("show");
        SendKey('N');
    });
    Do(probe, [&] { seen.push_back("N: " + describe()); });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "bad: 2/1 ",
        "escape in show: 0/1 Modal scripts/minigame/pause.lua",
        "escape in start_panel: 1/1 Modal scripts/minigame/pause.lua",
        "escape in gameplay: 2/1 Modal scripts/minigame/pause.lua",
        "escape in finish_panel: 3/1 Modal scripts/minigame/pause.lua",
        "escape in hide: 4/1 Modal scripts/minigame/pause.lua",
        "cursor after finish 0",
        "cursor after closing 0",
        "no cheats: score 0 0/4 ",
        "H: score 2147483647",
        "B: 4/0 ",
        "N: 4/1 ",
    };
    EXPECT_EQ(expected, seen);
}

} // namespace minigametest
