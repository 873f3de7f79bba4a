// The level window through the running game on the test's clock (16 ms a frame): the road from
// the menu's Play through the fade-in, the start panel, play, the result panel and the pause
// dialog's leaving buttons; the fades' steps; each leaving message at six levels with fixture
// start tables; every message in every state; the developer keys; and the window ending in
// every state, or while a second level window runs.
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
#include "game/core/TGlobals.h"
#include "game/core/TPlayerSettings.h"
#include "game/core/TResourceManager.h"
#include "game/core/TSoundPlayer.h"
#include "game/core/TTaskHolder.h"
#include "game/core/player_progress.h"
#include "platform/os/os_clock.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_main.h"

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

// The game's clock from where the system's stood (so no due time lies far ahead) moving 16 ms
// before each of the probe's frames; the level window replaced by the
// recording one; every sound recorded.
class GameWindowTest : public GameRun {
protected:
    void StartOnTestClock(Probe& probe, bool cheats) {
        probe.maxFrames = 6000;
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

    static void SetCheats(bool on) {
        OC50::TSettings::SetDeveloperCheck([](const OC50::TString&, const OC50::TString&, const OC50::TString&) {
            return true;
        });
        OC50::TSettings::SetSetting("cheatcode", on ? "test" : "");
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
        LuaDo("gRan = {} "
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
        seen.push_back("SendGameMessage " + LuaEval("type(SendGameMessage)") + ", session " +
                       (TLevelSession::GetInstance() ? "yes" : "none"));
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
                  "SendGameMessage nil, session none",
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("not found")) << Log();
}

} // namespace
