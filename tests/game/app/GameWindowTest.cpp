// The level window through the running game on the test's clock (16 ms a frame): the road from
// the menu's Play (the meta map's Start, the cut scene skipped) through the fade-in, the start
// panel, play, the result panel and the pause dialog's leaving buttons; the fades' steps; each
// leaving message at six levels with fixture start tables; every message in every state; the
// developer keys; and the window ending in every state, or while a second level window runs.
#include "core/foundation/file_map.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/shell/developer_check.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/player/player_progress.h"
#include "platform/os/os_clock.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_main.h"
#include "support/ReusedAddress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

std::atomic<uint64_t> gNow{0};

// Each timer step of the level window: the state and the fade after it.
struct Step {
    int32_t state;
    float fade;
};
std::vector<Step> gSteps;

class RecordingGame : public TGame {
public:
    static OC50::TWindow* Create() { return new RecordingGame(); }
    bool OnTimer() override {
        const bool answer = TGame::OnTimer();
        gSteps.push_back({GetState(), GetFadeAlpha()});
        return answer;
    }
};

OC50::TWindowManager* Manager() { return OC50::TPlatform::GetInstance()->GetWindowManager(); }

// The running level session, each one made at the address of the one deleted before it.
class ReusedAddressSession : public TAppLevelSession {
public:
    static TLevelSession* Make() { return new ReusedAddressSession(); }
    static void* operator new(std::size_t size) { return qztest::ReusedAddress<ReusedAddressSession>::Allocate(size); }
    static void operator delete(void* pointer) { qztest::ReusedAddress<ReusedAddressSession>::Free(pointer); }
};

OC50::TWindow* Find(const char* name) {
    OC50::TModalWindow* top = Manager()->GetTopModal();
    return top ? top->FindChild(name, -1) : nullptr;
}

// The level window, under whichever modal holds it.
TGame* Game() {
    OC50::TScreen* root = Manager()->GetRootWindow();
    return root ? dynamic_cast<TGame*>(root->FindChild("thegame", -1)) : nullptr;
}

bool ClickWindow(const char* name) {
    OC50::TWindow* window = Find(name);
    if (!window || !window->IsEnabledAndVisible())
        return false;
    const OC50::TRect area = window->GetGlobalRect();
    SendClick(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2);
    return true;
}

int PauseCount() { return TGlobals::GetInstance()->GetGameTimer().GetPauseCount(); }

// What a level leaves behind: its session, the window's Lua function and game pauses.
std::string Leftovers() {
    return std::string("session ") + (TLevelSession::GetInstance() ? "yes" : "none") + ", SendGameMessage " +
           LuaEval("type(SendGameMessage)") + ", pauses " + std::to_string(PauseCount());
}

// The game's clock from where the system's stood (so no due time lies far ahead) moving 16 ms
// before each of the probe's frames; the level window replaced by the
// recording one; every sound recorded.
class GameWindowTest : public GameRun {
protected:
    void StartOnTestClock(Probe& probe, bool cheats) {
        probe.afterInit = [this, cheats] {
            gNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gNow.load(); });
            Manager()->AddWindowType("GameWindow", reinterpret_cast<OC50::TClassId>(&RecordingGame::Create));
            TSoundPlayer::SetPlayObserver([this](const OC50::TString& name) {
                const std::string text = name.CStr();
                m_sounds += (m_sounds.empty() ? "" : " ") + text.substr(text.rfind('/') + 1);
            });
            SetCheats(cheats);
        };
    }

    // A step run each frame after the clock moved on.
    static void Add(Probe& probe, std::function<bool()> step) {
        probe.steps.push_back([step] {
            gNow += 16;
            return step();
        });
    }
    static void Wait(Probe& probe, int frames) {
        Add(probe, [frames, n = 0]() mutable { return ++n >= frames; });
    }
    // Panels and screens are recorded in "gRan", not opened.
    static void RecordScreens() {
        LuaDo("gRan = {} gRealSwap = gRealSwap or SwapToModal "
              "DoModal = function(f) table.insert(gRan, 'DoModal ' .. f) end "
              "SwapToModal = function(f) table.insert(gRan, 'Swap ' .. f) end "
              "SetGamePart = function(p) table.insert(gRan, 'Part ' .. tostring(p)) end "
              "SetFocus = function(w) table.insert(gRan, 'Focus ' .. w) end");
    }
    static std::string Ran() {
        const std::string ran = LuaEval("table.concat(gRan, '; ')");
        LuaDo("gRan = {}");
        return ran;
    }
    // The level part loaded behind the loader, as the menu's Play does.
    static void AddLevelLoad(Probe& probe) {
        Add(probe, [] { return Find("mainmenu") != nullptr; });
        Add(probe, [] {
            LuaDo("SetGamePart(2); SwapToModal('scripts/loader.lua');");
            return true;
        });
        Add(probe, [] { return Game() != nullptr; });
    }

    void TearDown() override {
        TSoundPlayer::SetPlayObserver(nullptr);
        OC50::TSettings::SetDeveloperCheck(&OC50::CheckDeveloperCode);
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }

    std::string m_sounds;
};

TEST_F(GameWindowTest, TheMenusPlayLeadsThroughTheStartPanelPlayTheResultAndThePauseDialogsLeaving) {
    Probe probe;
    StartOnTestClock(probe, true);
    std::vector<std::string> seen;
    auto note = [&seen](const std::string& what) {
        TGame* game = Game();
        seen.push_back(what + ": state " + (game ? std::to_string(game->GetState()) : "none") + ", pauses " +
                       std::to_string(PauseCount()));
    };
    Add(probe, [] { return ClickWindow("play"); });
    // The meta map's Start, then level 1's cut scene skipped.
    Add(probe, [] { return ClickWindow("btn_start"); });
    Add(probe, [] { return ClickWindow("btn_skip"); });
    Add(probe, [] { return Find("start") != nullptr; });
    Add(probe, [&] {
        note("start panel");
        EXPECT_EQ("function", LuaEval("type(SendGameMessage)"));
        EXPECT_NE(nullptr, TLevelSession::GetInstance());
        EXPECT_EQ(nullptr, Find("tutorials_off") && Find("tutorials_off")->IsEnabledAndVisible() ? Find("tutorials_off")
                                                                                                : nullptr)
            << "no hints queued";
        return ClickWindow("play");
    });
    Add(probe, [] { return Game() && Game()->GetState() == TGame::kPlaying; });
    Add(probe, [&] {
        note("playing");
        m_sounds.clear();
        SendKey('Y');
        return true;
    });
    Add(probe, [] { return Find("result") != nullptr; });
    Add(probe, [&] {
        note("result panel");
        seen.push_back("sounds: " + m_sounds);
        seen.push_back(std::string("buttons: ") + (Find("next") ? "next " : "") + (Find("restart") ? "restart " : "") +
                       (Find("menu") ? "menu" : ""));
        return ClickWindow("restart");
    });
    Add(probe, [] { return Find("start") != nullptr; });
    Add(probe, [&] {
        note("replayed");
        return ClickWindow("play");
    });
    Add(probe, [] { return Game() && Game()->GetState() == TGame::kPlaying; });
    Add(probe, [] {
        SendKey(qzwin::kVkEscape);
        SendChar(27);
        return true;
    });
    Add(probe, [] { return Find("pause") != nullptr; });
    Add(probe, [&] {
        seen.push_back(std::string("pause buttons: ") + (Find("continue") ? "continue " : "") +
                       (Find("restart") ? "restart " : "") + (Find("menu") ? "menu" : ""));
        return ClickWindow("menu");
    });
    Add(probe, [] { return Find("mainmenu") != nullptr; });
    Add(probe, [&] {
        note("main menu");
        seen.push_back(Leftovers());
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "start panel: state 1, pauses 0",
                  "playing: state 2, pauses 0",
                  "result panel: state 3, pauses 0",
                  // Time up before the goal: the last seconds' tick too.
                  "sounds: time_tick.ogg time_is_up.ogg level_fail.ogg",
                  "buttons: restart menu",
                  "replayed: state 1, pauses 0",
                  "pause buttons: continue restart menu",
                  "main menu: state none, pauses 0",
                  "session none, SendGameMessage nil, pauses 0",
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("not found")) << Log();
}

// Brings the window to a state by the messages that lead there, in one go.
void BringTo(int32_t state) {
    static const char* const kRoad[] = {"show", "start_panel", "gameplay", "finish_panel", "hide"};
    for (int32_t i = 0; i <= state; ++i)
        Game()->SendGameMessage(kRoad[i]);
}

TEST_F(GameWindowTest, TheFadesEndOnTheirStepsAndEveryMessageIsTakenInEveryStateTwice) {
    Probe probe;
    StartOnTestClock(probe, false);
    AddLevelLoad(probe);
    Add(probe, [] {
        RecordScreens();
        return true;
    });
    Add(probe, [] { return Game()->GetState() == TGame::kStartPanel; });
    std::vector<Step> fades;
    Add(probe, [] {
        gSteps.clear();
        SetLevelNumber(1);
        LuaDo("SendGameMessage('prev_level')");
        return true;
    });
    Add(probe, [&] {
        if (Game()->GetState() != TGame::kStartPanel || gSteps.empty())
            return false;
        fades = gSteps;
        return true;
    });
    // Each state, each message twice; then two frames.
    const char* const messages[] = {"show",          "start_panel", "gameplay",         "finish_panel",
                                    "hide",          "prev_level",  "next_level",       "next_level_store",
                                    "restart_level", "metamap",     "main_menu",        "Show",
                                    ""};
    std::vector<std::string> broken;
    for (int32_t state = 0; state <= 4; ++state)
        for (const char* message : messages) {
            Add(probe, [state, message] {
                BringTo(state);
                Game()->SendGameMessage(message);
                Game()->SendGameMessage(message);
                return true;
            });
            Add(probe, [&, state, message, frames = 0]() mutable {
                if (++frames < 2)
                    return false;
                TGame* game = Game();
                if (PauseCount() != (game->HoldsGamePause() ? 1 : 0) || (game->HoldsGamePause() &&
                                                                         game->GetState() == TGame::kPlaying))
                    broken.push_back(std::to_string(state) + " " + message + ": pauses " + std::to_string(PauseCount()));
                return true;
            });
        }
    std::string left;
    Add(probe, [] {
        LuaDo("gRan = {}");
        BringTo(0);
        Game()->SendGameMessage("main_menu");
        return true;
    });
    Add(probe, [&] {
        if (LuaEval("#gRan") == "0")
            return false;
        left = Ran() + " | pauses " + std::to_string(PauseCount());
        // The level has ended with the fade-out: a result panel asked for now has no result.
        Game()->SendGameMessage("finish_panel");
        Game()->SendGameMessage("finish_panel");
        left += " | without a session: state " + std::to_string(Game()->GetState()) + ", ran '" + Ran() + "'";
        return true;
    });
    EXPECT_EQ(0, Run(probe));

    // From the message: twenty steps of fading out, the 21st ends it and shows the level again;
    // eleven steps of fading in, the 12th ends it and opens the start panel.
    ASSERT_EQ(33u, fades.size());
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(TGame::kFadingOut, fades[i].state) << i;
        EXPECT_NEAR(0.048f * float(i + 1), fades[i].fade, 1e-5f) << i;
    }
    EXPECT_EQ(TGame::kFadingIn, fades[20].state);
    EXPECT_EQ(1.0f, fades[20].fade);
    for (size_t i = 21; i < 32; ++i) {
        EXPECT_EQ(TGame::kFadingIn, fades[i].state) << i;
        EXPECT_NEAR(1.0f - 0.0272f * float(i - 20), fades[i].fade, 1e-5f) << i;
    }
    EXPECT_EQ(TGame::kStartPanel, fades[32].state);
    EXPECT_EQ(0.0f, fades[32].fade);

    EXPECT_EQ((std::vector<std::string>{}), broken);
    EXPECT_EQ("Part 1; Swap scripts/loader.lua | pauses 0 | without a session: state 4, ran ''", left);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// What follows a level: the texts run (screens recorded, not opened), the level number, the
// cut-scene chapter, the mini-game level, the final scene's key and the window's state 23 frames
// after the message (the fade-out takes 21). Start tables of the fixture: cut scenes before
// level 2 and after level 60 (61), mini-games before levels 4 and 8.
TEST_F(GameWindowTest, EachLeavingMessageAtLevelsOneToSixtyRunsWhatFollowsTheLevel) {
    static const char kCutScenes[] = "<root><c start='2' chapter='1'/><c start='61' chapter='9'/></root>";
    static const char kMiniGames[] = "<root><m start='4' level='1'/><m start='8' level='2'/></root>";
    Probe probe;
    StartOnTestClock(probe, false);
    AddLevelLoad(probe);
    Add(probe, [] {
        RecordScreens();
        OC50::RegisterMemoryFile("config/cutscenes/start.xml", kCutScenes, sizeof kCutScenes - 1);
        OC50::RegisterMemoryFile("config/minigame/start.xml", kMiniGames, sizeof kMiniGames - 1);
        TResourceManager::GetInstance()->ReloadConfig();
        return true;
    });
    std::vector<std::string> seen;
    auto play = [&](int level, const char* message) {
        Add(probe, [level, message] {
            SetLevelNumber(level);
            SetCutsceneChapter(0);
            SetMgLevelNumber(6);
            OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
            prefs->SetInt("final_scene_shown", 0, prefs->GetCurrentUser(), false);
            Game()->SendGameMessage("show");
            LuaDo("gRan = {}");
            Game()->SendGameMessage(message);
            return true;
        });
        Add(probe, [&, level, message, frames = 0]() mutable {
            if (++frames < 23)
                return false;
            OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
            seen.push_back(std::to_string(level) + " " + message + ": " + Ran() + " | level " +
                           std::to_string(GetLevelNumber()) + " chapter " + std::to_string(GetCutsceneChapter()) +
                           " mg " + std::to_string(GetMgLevelNumber()) + " final " +
                           std::to_string(prefs->GetInt("final_scene_shown", 0, prefs->GetCurrentUser())) +
                           " state " + std::to_string(Game()->GetState()));
            return true;
        });
    };
    // The window's first leaving message "hide" carries out action 1.
    play(1, "hide");
    for (int level : {1, 3, 7, 20, 21, 60})
        for (const char* message : {"prev_level", "next_level", "next_level_store", "restart_level", "metamap",
                                    "main_menu"})
            play(level, message);
    EXPECT_EQ(0, Run(probe));
    const std::string cutScene = "Part 6; Swap scripts/loader.lua";
    const std::string miniGame = "Part 5; Swap scripts/loader.lua";
    const std::string store = "Swap scripts/game/store.lua; Focus storewindow";
    const std::string metaMap = "Part 4; Swap scripts/loader.lua";
    const std::string mainMenu = "Part 1; Swap scripts/loader.lua";
    const std::string level = "Part 2; Swap scripts/loader.lua";
    // The window's own fade-in has started for a level shown in it again (state 0).
    EXPECT_EQ((std::vector<std::string>{
                  "1 hide:  | level 2 chapter 0 mg 6 final 0 state 0",
                  "1 prev_level:  | level 1 chapter 0 mg 6 final 0 state 0",
                  "1 next_level:  | level 2 chapter 0 mg 6 final 0 state 0",
                  "1 next_level_store: " + cutScene + " | level 2 chapter 1 mg 6 final 0 state 4",
                  "1 restart_level:  | level 1 chapter 0 mg 6 final 0 state 0",
                  "1 metamap: " + metaMap + " | level 1 chapter 0 mg 6 final 0 state 4",
                  "1 main_menu: " + mainMenu + " | level 1 chapter 0 mg 6 final 0 state 4",
                  "3 prev_level:  | level 2 chapter 0 mg 6 final 0 state 0",
                  "3 next_level:  | level 4 chapter 0 mg 6 final 0 state 0",
                  "3 next_level_store: " + miniGame + " | level 4 chapter 0 mg 1 final 0 state 4",
                  "3 restart_level:  | level 3 chapter 0 mg 6 final 0 state 0",
                  "3 metamap: " + metaMap + " | level 3 chapter 0 mg 6 final 0 state 4",
                  "3 main_menu: " + mainMenu + " | level 3 chapter 0 mg 6 final 0 state 4",
                  "7 prev_level:  | level 6 chapter 0 mg 6 final 0 state 0",
                  "7 next_level:  | level 8 chapter 0 mg 6 final 0 state 0",
                  "7 next_level_store: " + miniGame + " | level 8 chapter 0 mg 2 final 0 state 4",
                  "7 restart_level: " + store + " | level 7 chapter 0 mg 6 final 0 state 4",
                  "7 metamap: " + metaMap + " | level 7 chapter 0 mg 6 final 0 state 4",
                  "7 main_menu: " + mainMenu + " | level 7 chapter 0 mg 6 final 0 state 4",
                  "20 prev_level:  | level 19 chapter 0 mg 6 final 0 state 0",
                  // The window holds world 1's art (loaded at level 1): a level of another world
                  // comes through the loading screen instead of showing here.
                  "20 next_level: " + level + " | level 21 chapter 0 mg 6 final 0 state 4",
                  // Level 21 opens world 2: no store before it.
                  "20 next_level_store: " + level + " | level 21 chapter 0 mg 6 final 0 state 4",
                  "20 restart_level: " + store + " | level 20 chapter 0 mg 6 final 0 state 4",
                  "20 metamap: " + metaMap + " | level 20 chapter 0 mg 6 final 0 state 4",
                  "20 main_menu: " + mainMenu + " | level 20 chapter 0 mg 6 final 0 state 4",
                  "21 prev_level:  | level 20 chapter 0 mg 6 final 0 state 0",
                  "21 next_level: " + level + " | level 22 chapter 0 mg 6 final 0 state 4",
                  "21 next_level_store: " + store + " | level 22 chapter 0 mg 6 final 0 state 4",
                  "21 restart_level: " + level + " | level 21 chapter 0 mg 6 final 0 state 4",
                  "21 metamap: " + metaMap + " | level 21 chapter 0 mg 6 final 0 state 4",
                  "21 main_menu: " + mainMenu + " | level 21 chapter 0 mg 6 final 0 state 4",
                  "60 prev_level: " + level + " | level 59 chapter 0 mg 6 final 0 state 4",
                  "60 next_level: " + level + " | level 60 chapter 0 mg 6 final 0 state 4",
                  // The final scene: the chapter of "level 61", the level stays.
                  "60 next_level_store: " + cutScene + " | level 60 chapter 9 mg 6 final 1 state 4",
                  "60 restart_level: " + store + " | level 60 chapter 0 mg 6 final 0 state 4",
                  "60 metamap: " + metaMap + " | level 60 chapter 0 mg 6 final 0 state 4",
                  "60 main_menu: " + mainMenu + " | level 60 chapter 0 mg 6 final 0 state 4",
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

std::string Describe(TGame* game) {
    TAppLevelSession* session = game->GetSession();
    if (!session)
        return "state " + std::to_string(game->GetState()) + " no session";
    const TTaskHolder& tasks = *session->GetTaskHolder();
    return "state " + std::to_string(game->GetState()) + " pending " + std::to_string(game->GetPendingAction()) +
           " | left " + std::to_string(int(tasks.GetTimeLeft())) + " earned " + std::to_string(tasks.GetEarned()) +
           " bonus " + std::to_string(tasks.GetBonus()) + " task " + (tasks.GetTasks().at(3).done ? "done" : "open");
}

// Level 1 of the sample (goal 200, expert 340, bonus up to 10, 120 s, one task worth 2), played
// from its start; each key pressed through the window's events, then three frames (or, once the
// time is ended, until the result panel is up).
TEST_F(GameWindowTest, TheDeveloperKeysActOnlyInCheatMode) {
    struct Row {
        const char* what;
        int key;
        uint32_t modifiers;
        const char* expected;
    };
    const Row rows[] = {
        {"Y", 'Y', 0, "state 3 pending 1 | left 0 earned 0 bonus 0 task open | DoModal scripts/game/fail.lua"},
        {"T", 'T', 0, "state 2 pending 1 | left 119 earned 0 bonus 0 task open | "},
        {"G", 'G', 0, "state 2 pending 1 | left 119 earned 200 bonus 0 task open | "},
        {"E", 'E', 0, "state 2 pending 1 | left 119 earned 340 bonus 0 task open | "},
        {"S", 'S', 0, "state 2 pending 1 | left 119 earned 0 bonus 10 task open | "},
        // Leaving at once: the level's clock has not run.
        {"B", 'B', 0, "state 4 pending 0 | left 120 earned 0 bonus 0 task open | "},
        {"N", 'N', 0, "state 4 pending 2 | left 120 earned 0 bonus 0 task open | "},
        {"M", 'M', 0, "state 4 pending 1 | left 120 earned 0 bonus 0 task open | "},
        {"R", 'R', 0, "state 2 pending 1 | left 119 earned 0 bonus 0 task open | Part 2; Swap scripts/loader.lua"},
        // The trophy panel shown holds the level's clock.
        {"X", 'X', 0, "state 2 pending 1 | left 120 earned 0 bonus 0 task open | "},
        {"Z", 'Z', 0, "state 2 pending 1 | left 120 earned 0 bonus 0 task open | "},
        {"1", '1', 0, "state 2 pending 1 | left 119 earned 0 bonus 0 task open | "},
        {"shift 6", '6', qzwin::kModShift, "state 2 pending 1 | left 119 earned 0 bonus 0 task open | "},
        {"Escape", qzwin::kVkEscape, 0,
         "state 2 pending 1 | left 119 earned 0 bonus 0 task open | DoModal scripts/game/pause.lua"},
        {"A", 'A', 0, "state 2 pending 1 | left 119 earned 0 bonus 0 task open | "},
        // Last: a task done stays done in the next plays of the level.
        {"P", 'P', 0, "state 2 pending 1 | left 119 earned 0 bonus 0 task done | "},
    };
    Probe probe;
    StartOnTestClock(probe, true);
    AddLevelLoad(probe);
    Add(probe, [] {
        RecordScreens();
        return true;
    });
    std::vector<std::string> seen;
    std::string committed;
    for (bool cheats : {true, false})
        for (const Row& row : rows) {
            Add(probe, [&row, cheats] {
                SetCheats(cheats);
                SetLevelNumber(1);
                BringTo(TGame::kPlaying);
                LuaDo("gRan = {}");
                if (row.key == 'T')
                    Game()->GetSession()->EndTime();
                SendKey(row.key, row.modifiers);
                if (row.key == qzwin::kVkEscape)
                    SendChar(27);
                if (row.key == 'A')
                    SendChar('a');
                return true;
            });
            Add(probe, [&, cheats, frames = 0]() mutable {
                // A level whose time is ended shows its time-up banner (about 2.7 s) before its
                // result panel.
                const bool ends = (row.key == 'Y' && cheats) || (row.key == 'T' && !cheats);
                if (++frames < 3 || (ends && Game()->GetState() != TGame::kFinishPanel && frames < 400))
                    return false;
                seen.push_back(std::string(cheats ? "" : "off ") + row.what + ": " + Describe(Game()) + " | " + Ran());
                if (row.key == 'N' && cheats) {
                    OC50::TPrefsDB reader(false);
                    committed = std::to_string(reader.GetInt("level1_result", 0, -1));
                }
                // Every key is taken, whatever the mode.
                EXPECT_TRUE(Game()->OnKeyDown('Q', 0));
                return true;
            });
        }
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.push_back(std::string(row.what) + ": " + row.expected);
    for (const Row& row : rows) {
        // Escape is no developer key; "T" came after the time was ended.
        std::string off = "state 2 pending 1 | left 119 earned 0 bonus 0 task done | ";
        if (row.key == qzwin::kVkEscape)
            off += "DoModal scripts/game/pause.lua";
        if (row.key == 'T')
            off = "state 3 pending 1 | left 0 earned 0 bonus 0 task done | DoModal scripts/game/fail.lua";
        expected.push_back(std::string("off ") + row.what + ": " + off);
    }
    EXPECT_EQ(expected, seen);
    EXPECT_EQ("2", committed) << "the result of N is committed at once";
}

// The window ends in each state (its screen swapped away): the level ends, the global goes,
// the pause is given back. A second level window takes the level over, its session made at the
// address of the first window's; the first one's end takes neither its session nor its global.
TEST_F(GameWindowTest, TheWindowEndsCleanlyInEveryStateAndBesideASecondLevelWindow) {
    Probe probe;
    StartOnTestClock(probe, false);
    probe.afterInit = [init = probe.afterInit] {
        init();
        TLevelSession::SetCreator(&ReusedAddressSession::Make);
    };
    AddLevelLoad(probe);
    Add(probe, [] {
        RecordScreens();
        return true;
    });
    std::vector<std::string> seen;
    for (int32_t state = 0; state <= 4; ++state) {
        Add(probe, [state] {
            BringTo(state);
            LuaDo("gRealSwap('scripts/game/store.lua')");
            return true;
        });
        Add(probe, [&, state] {
            if (Game())
                return false;
            seen.push_back("ended in " + std::to_string(state) + ": " + Leftovers());
            LuaDo("gRealSwap('scripts/game/game.lua')");
            return true;
        });
        Add(probe, [] { return Game() != nullptr; });
    }
    TGame* first = nullptr;
    Add(probe, [&] {
        first = Game();
        BringTo(TGame::kPlaying);
        Manager()->DoLuaString(Manager()->GetRootWindow(),
                               "MakeDialog { GameWindow { name = 'second', x = 0, y = 0, w = 1024, h = 768 } }");
        return true;
    });
    Wait(probe, 20);
    Add(probe, [&] {
        auto* second = dynamic_cast<TGame*>(Manager()->GetRootWindow()->FindChild("second", -1));
        seen.push_back(std::string("two windows: first's session ") + (first->GetSession() ? "yes" : "none") +
                       ", second's " + (second && second->GetSession() ? "yes" : "none") + " at " +
                       (TLevelSession::GetInstance() == qztest::ReusedAddress<ReusedAddressSession>::Address()
                            ? "the first's address"
                            : "another address"));
        Manager()->DoLuaString(Manager()->GetRootWindow(), "DestroyWindow('thegame')");
        return true;
    });
    Add(probe, [&] {
        auto* second = dynamic_cast<TGame*>(Manager()->GetRootWindow()->FindChild("second", -1));
        LuaDo("SendGameMessage('gameplay')");
        seen.push_back("first gone: " + Leftovers() + ", second's state " +
                       std::to_string(second ? second->GetState() : -1));
        LuaDo("gRealSwap('scripts/game/store.lua')");
        return true;
    });
    Wait(probe, 2);
    Add(probe, [&] {
        seen.push_back("all gone: " + Leftovers());
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "ended in 0: session none, SendGameMessage nil, pauses 0",
                  "ended in 1: session none, SendGameMessage nil, pauses 0",
                  "ended in 2: session none, SendGameMessage nil, pauses 0",
                  "ended in 3: session none, SendGameMessage nil, pauses 0",
                  "ended in 4: session none, SendGameMessage nil, pauses 0",
                  "two windows: first's session none, second's yes at the first's address",
                  "first gone: session yes, SendGameMessage function, pauses 0, second's state 2",
                  "all gone: session none, SendGameMessage nil, pauses 0",
              }),
              seen);
}

} // namespace
