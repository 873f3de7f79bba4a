#pragma once
// The mini-game in the running game on the test's clock (16 ms a frame): part 5 loaded through
// the loader and made by "scripts/minigame/minigame.lua" as GameInit registers the window; the
// dialogs it opens ("DoModal") and the swaps but the mini-game's own and the main menu's are
// recorded in Lua instead, and so are the sounds played.
#include "core/shell/TPrefsDB.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/TMiniGame.h"
#include "game/minigame/TMiniGameSession.h"
#include "platform/os/os_clock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mgtest {

using namespace qzgametest;

// Left, right and bottom emitters of distinct points, five focus points; the tutorial fruit's
// points; fruits of no random speed.
constexpr const char* kPlayEmitters =
    "<root first_emitter_position='0,500' first_focus_position='400,100' tutorial_activation_position='200,400'>"
    "<left><p position='-40,400'/><p position='-40,500'/></left>"
    "<right><p position='1064,400'/><p position='1064,500'/></right>"
    "<bottom><p position='300,800'/><p position='700,800'/></bottom>"
    "<focus_points><a position='300,100'/><b position='500,100'/><c position='700,100'/><d position='400,200'/>"
    "<e position='600,200'/></focus_points></root>";
constexpr const char* kPlayObject =
    "<object bbox='-24,-24;24,-24;24,24;-24,24' hl_alpha='0.6' layer='100' gravity='420' margin_left='-80' "
    "margin_right='1104' margin_top='-80' margin_bottom='840' scale='1' speed_off_range='0,0'/>";
// Level 1: 20 s, goal kind 2, 3 a glass; level 2: empty waves of a goal kind that is none.
constexpr const char* kPlayLevels =
    "<levels><level01 level_time='20' speed_range='600,600' total_number_range='7,7' goal_number_range='3,3' "
    "goal_type='2' goal_points='3'/><level02 level_time='20' goal_type='7'/></levels>";

inline std::atomic<uint64_t> gMgNow{0};
inline std::vector<std::string> gMgSounds;

inline TMiniGame* MiniGame() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TMiniGame*>(root->FindChild("minigame", -1)) : nullptr;
}

inline int PauseCount() { return TGlobals::GetInstance()->GetGameTimer().GetPauseCount(); }

// What the scripts ran since the last call ("Part N", "Swap file", "Modal file"), then the sounds.
inline std::string Ran() {
    std::string ran = LuaEval("table.concat(gRan, '; ')");
    LuaDo("gRan = {}");
    for (const std::string& sound : gMgSounds)
        ran += " +" + sound.substr(sound.rfind('/') + 1);
    gMgSounds.clear();
    return ran;
}

inline void Send(const std::string& message) { LuaDo("SendMiniGameMessage('" + message + "')"); }

inline void SetStoredMgLevel(int value) {
    OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
    prefs->SetInt("mg_level_number", value, prefs->GetCurrentUser(), false);
}

class MiniGameRun : public GameRun {
protected:
    // A test's own asset tree with the fixtures' emitters, fruit and levels.
    std::string UsePlayAssets() {
        const std::string assets = UseOwnAssets({});
        WriteOwnAsset(assets, "config/minigame/emitters.xml", kPlayEmitters);
        WriteOwnAsset(assets, "config/minigame/object.xml", kPlayObject);
        WriteOwnAsset(assets, "minigame/levels.xml", kPlayLevels);
        return assets;
    }
    void TearDown() override {
        TSoundPlayer::SetPlayObserver({});
        qzos::SetMonotonicSource({});
        gMgSounds.clear();
        GameRun::TearDown();
    }

    static void Add(Probe& probe, std::function<bool()> step) {
        probe.steps.push_back([step] {
            gMgNow += 16;
            return step();
        });
    }
    static void Do(Probe& probe, std::function<void()> body) {
        Add(probe, [body] {
            body();
            return true;
        });
    }
    static void Frames(Probe& probe, int frames) {
        for (int i = 0; i < frames; ++i)
            Add(probe, [] { return true; });
    }

    // The game's clock from where the system's stood, moving 16 ms before each of the probe's
    // steps; at the menu the dialogs and the swaps but the mini-game's own are recorded.
    static void StartOnTestClock(Probe& probe) {
        probe.afterInit = [] {
            gMgNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gMgNow.load(); });
            TSoundPlayer::SetPlayObserver([](const OC50::TString& name) { gMgSounds.push_back(Str(name)); });
        };
        Add(probe, [] { return TopModalChild("mainmenu") != nullptr; });
        Do(probe, [] {
            LuaDo("gRan = {} gRealSwap = SwapToModal gRealPart = SetGamePart "
                  "SwapToModal = function(f) table.insert(gRan, 'Swap ' .. f) "
                  "  if f == 'scripts/minigame/minigame.lua' or f == 'scripts/menu/mainmenu.lua' then gRealSwap(f) end end "
                  "SetGamePart = function(p) table.insert(gRan, 'Part ' .. tostring(p)) gRealPart(p) end "
                  "DoModal = function(f) table.insert(gRan, 'Modal ' .. f) end");
        });
    }
    // The mini-game part loaded for that mini-game level, until its window is there.
    static void AddMiniGame(Probe& probe, int mgLevel) {
        Do(probe, [mgLevel] {
            SetMgLevelNumber(mgLevel);
            LuaDo("SetGamePart(5) gRealSwap('scripts/loader.lua')");
        });
        Add(probe, [] { return MiniGame() != nullptr; });
        Do(probe, [] { Ran(); });
    }
    // Steps until the window's state is that one; `steps` counts them.
    static void AddUntilState(Probe& probe, int state, std::shared_ptr<int> steps) {
        Add(probe, [state, steps] {
            ++*steps;
            return MiniGame() && MiniGame()->GetState() == state;
        });
    }
    // Steps until the recorded scripts hold a swap; `steps` counts them, the record lands in `ran`.
    static void AddUntilSwap(Probe& probe, std::shared_ptr<int> steps, std::shared_ptr<std::string> ran) {
        Add(probe, [steps, ran] {
            ++*steps;
            if (LuaEval("#gRan") == "0")
                return false;
            *ran = Ran();
            return true;
        });
    }
};

} // namespace mgtest
