// The Lua functions the game binds, against the tables that declare them. The running game is
// walked through every screen by its own buttons and scripts, its cheat keys ending a level or a
// mini-game early (the menu and its dialogs, the new-player dialog over the player choice, the
// map, a cut scene, a level under its start panel, in play, under its pause dialog and under each
// result panel, the store and its buy panel, the collections over it and theirs, the mini-game
// under its start, pause and finish panels, the last level's store, start and result panels, the
// final scene, the loading screen between them): on each, the native functions in the window
// script's globals beyond those the engine had bound before the game's init are exactly the
// names of the tables of the objects alive there, the tutorial buttons' only with the tutorials
// on; after the game's shutdown none is left but the menu's, whose window the engine ends later.
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TScreen.h"
#include "game/GameRun.h"
#include "game/app/TGame.h"
#include "game/core/screens/TCustomLoader.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/runtime/game_lua.h"
#include "game/core/player/player_progress.h"
#include "game/minigame/TMiniGame.h"
#include "game/minigame/TMiniGameSession.h"
#include "game/screens/menu/TChoosePlayer.h"
#include "game/screens/collections/TCollectionItem.h"
#include "game/screens/collections/TCollections.h"
#include "game/screens/cutscene/TCutScene.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/menu/TMainMenu.h"
#include "game/screens/map/TMetaMap.h"
#include "game/screens/menu/TOptions.h"
#include "game/screens/store/TStore.h"
#include "game/screens/store/TPriceTag.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/trophies/TTrophyHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace luaglobalstest {

using namespace qzgametest;
using TNames = std::set<std::string>;

// One owner's table as the test reads it.
struct TOwner {
    std::string name;
    TNames always;
    TNames tutorial;
};

template <class T>
TOwner Owner(const char* name, TGameGlobals<T> globals) {
    TOwner owner{name, {}, {}};
    for (const TGameGlobal<T>& global : globals) {
        EXPECT_TRUE(global.name && *global.name) << name;
        EXPECT_TRUE(global.what && *global.what) << name << " " << global.name;
        TNames& names = global.tutorialOnly ? owner.tutorial : owner.always;
        EXPECT_TRUE(names.insert(global.name).second) << name << " lists " << global.name << " twice";
    }
    return owner;
}

const TOwner kPlayerSettings = Owner("TPlayerSettings", TPlayerSettings::LuaGlobals());
const TOwner kGlobals = Owner("TGlobals", TGlobals::LuaGlobals());
const TOwner kGameStrings = Owner("TGameStrings", TGameStrings::LuaGlobals());
const TOwner kMusicPlayer = Owner("TMusicPlayer", TMusicPlayer::LuaGlobals());
const TOwner kSoundPlayer = Owner("TSoundPlayer", TSoundPlayer::LuaGlobals());
const TOwner kMainMenu = Owner("TMainMenu", TMainMenu::LuaGlobals());
const TOwner kOptions = Owner("TOptions", TOptions::LuaGlobals());
const TOwner kChoosePlayer = Owner("TChoosePlayer", TChoosePlayer::LuaGlobals());
const TOwner kMetaMap = Owner("TMetaMap", TMetaMap::LuaGlobals());
const TOwner kCutScene = Owner("TCutScene", TCutScene::LuaGlobals());
const TOwner kGame = Owner("TGame", TGame::LuaGlobals());
const TOwner kHintHolder = Owner("THintHolder", THintHolder::LuaGlobals());
const TOwner kTrophyHolder = Owner("TTrophyHolder", TTrophyHolder::LuaGlobals());
const TOwner kStore = Owner("TStore", TStore::LuaGlobals());
const TOwner kStoreObjects = Owner("TStoreObjectHolder", TStoreObjectHolder::LuaGlobals());
const TOwner kCollections = Owner("TCollections", TCollections::LuaGlobals());
const TOwner kMiniGame = Owner("TMiniGame", TMiniGame::LuaGlobals());
const TOwner kMiniGameSession = Owner("TMiniGameSession", TMiniGameSession::LuaGlobals());

const std::vector<const TOwner*> kAllOwners = {
    &kPlayerSettings, &kGlobals, &kGameStrings, &kMusicPlayer, &kSoundPlayer, &kMainMenu,
    &kOptions,        &kChoosePlayer, &kMetaMap, &kCutScene,  &kGame,        &kHintHolder,
    &kTrophyHolder,   &kStore,   &kStoreObjects, &kCollections, &kMiniGame,  &kMiniGameSession,
};

// What lives from the game's init to its shutdown.
const std::vector<const TOwner*> kApp = {&kPlayerSettings, &kGlobals, &kGameStrings, &kMusicPlayer, &kSoundPlayer};

// The names that the owners bind, the tutorial buttons' only with the tutorials on.
TNames Bound(std::vector<const TOwner*> owners, bool tutorials) {
    TNames names;
    for (const TOwner* owner : owners) {
        names.insert(owner->always.begin(), owner->always.end());
        if (tutorials)
            names.insert(owner->tutorial.begin(), owner->tutorial.end());
    }
    return names;
}

std::vector<const TOwner*> AppWith(std::initializer_list<const TOwner*> owners) {
    std::vector<const TOwner*> all = kApp;
    all.insert(all.end(), owners);
    return all;
}

// What the engine binds after the game's init: each button binds it as it is made.
const TNames kLateEngineNatives = {"GetButtonName"};

// The string-keyed globals of the window script that hold native functions.
TNames NativeGlobals() {
    TNames names;
    lua_State* L = GameLuaState();
    if (!L)
        return names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1))
            names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

std::string Join(const TNames& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// "<screen>: as listed", or what is bound beyond or missing from the list.
std::string Compare(const std::string& screen, const TNames& engine, const TNames& expected) {
    TNames game;
    for (const std::string& name : NativeGlobals())
        if (!engine.count(name))
            game.insert(name);
    TNames extra, missing;
    std::set_difference(game.begin(), game.end(), expected.begin(), expected.end(), std::inserter(extra, extra.end()));
    std::set_difference(expected.begin(), expected.end(), game.begin(), game.end(),
                        std::inserter(missing, missing.end()));
    if (extra.empty() && missing.empty())
        return screen + ": as listed";
    return screen + ": bound beyond the list {" + Join(extra) + "}, listed but not bound {" + Join(missing) + "}";
}

bool Top(const char* name) { return TopModalChild(name) != nullptr; }

// A dialog over the menu (whose buttons share some of the dialogs' names) holds that window.
bool OverMenu(const char* name) { return !Top("mainmenu") && Top(name); }

class LuaGlobalsTest : public GameRun {
protected:
    // The whole walk; answers each screen's comparison in order.
    std::vector<std::string> Walk(bool tutorials) {
        Probe probe;
        TNames engine;
        std::vector<std::string> seen;
        std::vector<std::string> expected;
        const auto check = [&](const std::string& screen, std::vector<const TOwner*> owners) {
            const TNames names = Bound(owners, tutorials);
            AddStep(probe, [&, screen, names] {
                seen.push_back(Compare(screen, engine, names));
            });
            expected.push_back(screen + ": as listed");
        };
        // A dialog of the menu opened by its button and closed by its own.
        const auto menuDialog = [&](const char* button, const char* shown, const char* close, const std::string& screen,
                                    std::vector<const TOwner*> owners) {
            AddClickUntil(probe, button, [shown] { return OverMenu(shown); });
            AddWait(probe, 2);
            check(screen, owners);
            AddClickUntil(probe, close, [] { return Top("mainmenu"); });
            AddWait(probe, 2);
            check(screen + " closed", AppWith({&kMainMenu}));
        };
        // The loading screen, held once it has loaded (its swap to the next screen waits for the
        // check), then let go as the loader itself swaps. The hold is set before the step
        // that leaves for it.
        const auto loader = [&](const std::string& next) {
            probe.steps.push_back([] { return Top("loader") && LuaEval("gHeldSwap") != "nil"; });
            check("loading screen before " + next, kApp);
            AddStep(probe, [] {
                LuaDo("SwapToModal = gRealSwap gHeldSwap = nil");
                TCustomLoader::SwapToGamePart();
            });
        };
        const auto hold = [&] {
            AddStep(probe, [] {
                LuaDo("gRealSwap = gRealSwap or SwapToModal "
                      "SwapToModal = function(f) if f == 'scripts/loader.lua' then gRealSwap(f) else gHeldSwap = f end end");
            });
        };
        probe.beforeInit = [&engine] {
            engine = NativeGlobals();
            // The engine's buttons bind their own function when the first one is made.
            engine.insert(kLateEngineNatives.begin(), kLateEngineNatives.end());
        };
        probe.afterInit = [tutorials] {
            TPlayerSettings::GetInstance()->CreateNewUser("Ann");
            // The cheat keys end a level or a mini-game early.
            SetCheats();
            if (!tutorials)
                SwitchTutorialsOff();
        };
        probe.steps.push_back([] { return Top("mainmenu"); });
        AddWait(probe, 30);
        check("main menu", AppWith({&kMainMenu}));
        menuDialog("options", "options", "ok", "options", AppWith({&kMainMenu, &kOptions}));
        // The player choice, and the new-player dialog over it.
        const std::vector<const TOwner*> choice = AppWith({&kMainMenu, &kChoosePlayer});
        AddClickUntil(probe, "changeplayer", [] { return OverMenu("chooseplayer"); });
        AddWait(probe, 2);
        check("player choice", choice);
        AddClickUntil(probe, "newplayer", [] { return Top("newplayerdialog"); });
        AddWait(probe, 2);
        check("new-player dialog", choice);
        AddClickUntil(probe, "cancel", [] { return !Top("newplayerdialog") && Top("chooseplayer"); });
        AddWait(probe, 2);
        check("new-player dialog closed", choice);
        AddClickUntil(probe, "cancel", [] { return Top("mainmenu"); });
        AddWait(probe, 2);
        check("player choice closed", AppWith({&kMainMenu}));
        menuDialog("trophies", "trophies", "back", "trophy room", AppWith({&kMainMenu}));
        menuDialog("credits", "credits", "ok", "credits", AppWith({&kMainMenu}));

        hold();
        AddClickUntil(probe, "play", [] { return !Top("mainmenu"); });
        loader("the map");
        probe.steps.push_back([] { return Top("metamap"); });
        AddWait(probe, 2);
        check("map", AppWith({&kMetaMap}));
        // Level 1, never played: its cut scene comes first.
        hold();
        AddStep(probe, [] { LuaDo("SelectLevel(1) ButtonStartClick()"); });
        loader("the cut scene");
        probe.steps.push_back([] { return Top("cutscene"); });
        AddWait(probe, 2);
        check("cut scene", AppWith({&kCutScene}));
        hold();
        AddStep(probe, [] { LuaDo("SkipButtonClick()"); });
        loader("the level");
        probe.steps.push_back([] { return Top("start"); });
        AddWait(probe, 2);
        const std::vector<const TOwner*> level = AppWith({&kGame, &kHintHolder, &kTrophyHolder});
        check("level under its start panel", level);
        const auto play = [&] {
            AddClickUntil(probe, "play", [] { return LevelWindow() && LevelWindow()->GetState() == TGame::kPlaying; });
            AddWait(probe, 2);
        };
        play();
        check("level in play", level);
        // Escape's pause dialog, which offers the level's own leaving buttons.
        AddStep(probe, [] { SendChar(27); });
        probe.steps.push_back([] { return Top("pause"); });
        AddWait(probe, 2);
        check("level's pause dialog", level);
        AddClickUntil(probe, "continue", [] { return !Top("pause"); });
        AddWait(probe, 2);
        check("level's pause dialog closed", level);
        // A result panel brought on by the cheat keys; its class is recorded with it.
        const auto resultPanel = [&](std::vector<int> keys, const std::string& panel) {
            AddStep(probe, [keys] {
                for (const int key : keys)
                    SendKey(key);
            });
            probe.steps.push_back([] { return Top("result"); });
            AddWait(probe, 2);
            AddStep(probe, [&] { seen.push_back(std::string("result ") + TopModalChild("result")->GetClassName()); });
            expected.push_back("result " + panel);
            check(panel, level);
        };
        // The normal and the fail panel here, each left by its Restart; the excellent one ends
        // the last level.
        for (const auto& [keys, panel] : {std::pair<std::vector<int>, const char*>{{'G', 'Y'}, "TPanelNormal"},
                                          std::pair<std::vector<int>, const char*>{{'Y'}, "TPanelFail"}}) {
            resultPanel(keys, panel);
            AddClickUntil(probe, "restart", [] { return Top("start"); });
            AddWait(probe, 2);
            play();
        }

        // Level 6's store, whose antiquary opens the collections, with money for an upgrade and
        // piasters for an item.
        hold();
        AddStep(probe, [] {
            for (int earlier = 1; earlier <= 5; ++earlier)
                SetLevelScore(2000, earlier);
            SetPiastersNumber(1000);
            SetLevelNumber(6);
            LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');");
        });
        loader("the store");
        probe.steps.push_back([] { return Top("btn_antiquary"); });
        AddWait(probe, 2);
        const std::vector<const TOwner*> store = AppWith({&kStore, &kStoreObjects});
        check("store", store);
        // The buy panel of the first upgrade the player can buy: shown on hovering its tag, its
        // buttons on a click.
        const auto buyable = [] {
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            if (!holder)
                return std::optional<OC50::TVec2>();
            for (const std::unique_ptr<TPriceTag>& tag : holder->GetTags())
                if (tag->CanBuy() && tag->HitTest(tag->GetOfferPosition()))
                    return std::optional<OC50::TVec2>(tag->GetOfferPosition());
            return std::optional<OC50::TVec2>();
        };
        probe.steps.push_back([buyable] {
            const std::optional<OC50::TVec2> at = buyable();
            EXPECT_TRUE(at) << "no upgrade to buy";
            if (!at)
                return true;
            if (TStoreObjectHolder::GetInstance()->GetBuyPanel())
                SendClick(int(at->x), int(at->y));
            else
                SendMouseMove(int(at->x), int(at->y));
            return Top("button_cancel");
        });
        AddWait(probe, 2);
        check("store's buy panel", store);
        AddClickUntil(probe, "button_cancel", [] { return !TStoreObjectHolder::GetInstance()->GetBuyPanel(); });
        AddWait(probe, 2);
        AddClickUntil(probe, "btn_antiquary", [] { return Top("btn_back"); });
        AddWait(probe, 2);
        const std::vector<const TOwner*> collections = AppWith({&kStore, &kStoreObjects, &kCollections});
        check("collections", collections);
        probe.steps.push_back([] {
            auto* screen = dynamic_cast<TCollections*>(TopModalChild("collections"));
            TCollectionItem* item = screen ? screen->GetItem(0) : nullptr;
            EXPECT_TRUE(item && item->CanBuy()) << "no item to buy";
            if (!item || !item->CanBuy())
                return true;
            const OC50::TVec2 at = item->GetOfferPosition();
            SendClick(int(at.x), int(at.y));
            return Top("button_cancel");
        });
        AddWait(probe, 2);
        check("collections' buy panel", collections);
        AddClickUntil(probe, "button_cancel", [] {
            auto* screen = dynamic_cast<TCollections*>(TopModalChild("collections"));
            return screen && !screen->GetBuyPanel();
        });
        AddWait(probe, 2);
        AddClickUntil(probe, "btn_back", [] { return Top("btn_antiquary"); });
        AddWait(probe, 2);
        check("collections closed", store);

        hold();
        AddStep(probe, [] { LuaDo("SetGamePart(5); SwapToModal('scripts/loader.lua');"); });
        loader("the mini-game");
        probe.steps.push_back([] { return Top("mg_start"); });
        AddWait(probe, 2);
        const std::vector<const TOwner*> miniGame = AppWith({&kMiniGame, &kMiniGameSession});
        check("mini-game under its start panel", miniGame);
        const auto miniGamePlaying = [] {
            OC50::TWindow* window = OC50::TWindowManager::Instance()->GetRootWindow()->FindChild("minigame", -1);
            auto* game = dynamic_cast<TMiniGame*>(window);
            return game && game->GetState() == TMiniGame::kPlaying;
        };
        AddClickUntil(probe, "play", miniGamePlaying);
        AddWait(probe, 2);
        check("mini-game in play", miniGame);
        AddStep(probe, [] { SendChar(27); });
        probe.steps.push_back([] { return Top("pause"); });
        AddWait(probe, 2);
        check("mini-game's pause dialog", miniGame);
        AddClickUntil(probe, "continue", [] { return !Top("pause"); });
        AddWait(probe, 2);
        AddStep(probe, [] { SendKey('Y'); });
        probe.steps.push_back([] { return Top("mg_finish"); });
        AddWait(probe, 2);
        check("mini-game's finish panel", miniGame);

        // Back to the bar at the last level, through its store; its excellent panel's Next leads
        // to the final scene and that to the main menu.
        hold();
        AddStep(probe, [] { SetLevelNumber(60); });
        AddClickUntil(probe, "main_game", [] { return !Top("mg_finish"); });
        loader("the last store");
        probe.steps.push_back([] { return Top("btn_start"); });
        AddWait(probe, 2);
        check("last store", store);
        // The store swaps to the level window itself: the level's art is loaded already.
        AddClickUntil(probe, "btn_start", [] { return !Top("btn_start"); });
        probe.steps.push_back([] { return Top("start"); });
        AddWait(probe, 2);
        check("last level under its start panel", level);
        play();
        resultPanel({'E', 'P', 'P', 'P', 'Y'}, "TPanelExcellent");
        hold();
        AddClickUntil(probe, "next", [] { return !Top("result"); });
        loader("the final scene");
        probe.steps.push_back([] { return Top("cutscene"); });
        AddWait(probe, 2);
        check("final scene", AppWith({&kCutScene}));
        hold();
        AddStep(probe, [] { LuaDo("SkipButtonClick()"); });
        loader("the main menu");
        probe.steps.push_back([] { return Top("mainmenu"); });
        AddWait(probe, 2);
        check("main menu again", AppWith({&kMainMenu}));

        TNames left;
        // The menu the walk ends on lies in the root screen, which the engine ends after the game's
        // shutdown: its function is the one still bound then.
        probe.afterShutdown = [&] {
            left = NativeGlobals();
            for (const TOwner* owner : kAllOwners)
                for (const TNames* names : {&owner->always, &owner->tutorial})
                    for (const std::string& name : *names)
                        EXPECT_EQ(owner == &kMainMenu ? "function" : "nil", LuaEval("type(" + name + ")"))
                            << owner->name << " " << name;
        };
        EXPECT_EQ(0, Run(probe));
        TNames engineAndMenu = engine;
        engineAndMenu.insert(kMainMenu.always.begin(), kMainMenu.always.end());
        EXPECT_EQ(engineAndMenu, left) << "after the shutdown only the engine's functions and the menu's";
        for (const TOwner* owner : kAllOwners)
            for (const TNames* names : {&owner->always, &owner->tutorial})
                for (const std::string& name : *names)
                    EXPECT_EQ(0u, engine.count(name)) << owner->name << " " << name << " hides an engine function";
        // One line a screen: a failure shows the screens that differ.
        const auto lines = [](const std::vector<std::string>& rows) {
            std::string text;
            for (const std::string& row : rows)
                text += row + "\n";
            return text;
        };
        EXPECT_EQ(lines(expected), lines(seen));
        return seen;
    }
};

TEST_F(LuaGlobalsTest, EachScreenBindsExactlyItsOwnersTablesWithTheTutorialsOn) { Walk(true); }

TEST_F(LuaGlobalsTest, EachScreenBindsExactlyItsOwnersTablesWithTheTutorialsOff) { Walk(false); }

} // namespace luaglobalstest
