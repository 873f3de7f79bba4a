// The main menu through the game's start-up and loader, driven through the game's message hook:
// the first player asked for on a fresh start, then greeted; players made and chosen in the
// player choice, sound and full screen in the options, quitting; the greeting for 0, 1 and 2
// players; "SetWelcomeName" bound exactly while a menu exists, across the reload key; the
// reload only after R in cheat mode, every key taken; the display warning once a run, and the
// notice of a profile that cannot be read.
#include "core/shell/TPlatform.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TWindowEvent.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/windows/TButton.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/TClickSparkles.h"
#include "game/app/game_entry.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TMusicPlayer.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/screens/menu/TMainMenu.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mainmenutest {

using namespace qzgametest;

OC50::TWindow* MenuChild(const char* name) {
    OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
    return top ? top->FindChild(name, -1) : nullptr;
}

// The menu window wherever it is in the tree (a dialog may cover it).
TMainMenu* Menu() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TMainMenu*>(root->FindChild("mainmenu", -1)) : nullptr;
}

// The menu window's identity: its life flag, which a menu built later at the freed address of
// an earlier one does not share. Null without a menu.
std::shared_ptr<bool> MenuIdentity() {
    const TMainMenu* menu = Menu();
    return menu ? menu->GetLuaLifeFlag() : nullptr;
}

bool Shown(const char* name) {
    const OC50::TWindow* window = MenuChild(name);
    return window && (window->GetFlags() & OC50::TWindow::kVisible) != 0;
}

// A left click at the window's centre, in game coordinates, through the game's message hook.
bool Click(const char* name) { return ClickTopModalChild(name); }

// The file of the music track that plays, "none" without one.
std::string PlayingTrack() {
    const auto& playing = TMusicPlayer::GetInstance()->GetPlaying();
    const auto owner = playing ? playing->GetOwner() : nullptr;
    return owner ? owner->GetFileName().CStr() : "none";
}

std::string Current() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    return std::to_string(settings->GetCurrentUser()) + " " + Str(settings->GetCurrentUserName());
}

// "welcome" as the player sees it drawn, whether "changeplayer" is there to press, and
// "newplayer" when it is.
std::string Greeting() {
    return (Shown("welcome") ? "'" + DrawnLabel("welcome") + "'" : std::string("no welcome")) +
           (Shown("changeplayer") ? ", change player" : ", no change player") +
           (Shown("newplayer") ? ", new player" : "");
}

// The player choice's buttons that show: each name as drawn, "*" on the toggled one.
std::string Choices() {
    std::string out;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "button" + std::to_string(i);
        if (!Shown(name.c_str()))
            continue;
        const auto* button = dynamic_cast<OC50::TButton*>(MenuChild(name.c_str()));
        out += (out.empty() ? "" : " ") + DrawnLabel(name) + (button && button->GetToggleState() ? "*" : "");
    }
    return out;
}

bool Toggled(const char* name) {
    const auto* button = dynamic_cast<OC50::TButton*>(MenuChild(name));
    return button && button->GetToggleState();
}

class MainMenuTest : public GameRun {};

// A press, then a few frames for the command to run in the dialog coroutine.
void AddPress(Probe& probe, const char* button, std::function<void()> after = [] {}) {
    probe.steps.push_back([button] { return Click(button); });
    probe.steps.push_back([after, frames = 0]() mutable {
        if (++frames < 4)
            return false;
        after();
        return true;
    });
}

// In the new-player dialog that is up (or opens from `opener`): the name typed through the
// platform's window messages, then OK, then back where `back` shows.
void AddNewPlayer(Probe& probe, const char* opener, const std::string& name, const char* back,
                  std::function<void()> after = [] {}) {
    if (opener)
        probe.steps.push_back([opener] { return Click(opener); });
    probe.steps.push_back([] { return MenuChild("name") != nullptr; });
    probe.steps.push_back([name] {
        for (const char c : name)
            SendChar(static_cast<unsigned char>(c));
        return true;
    });
    probe.steps.push_back([frames = 0]() mutable { return ++frames >= 3; });
    probe.steps.push_back([] { return Click("ok"); });
    probe.steps.push_back([after, back, frames = 0]() mutable {
        if (++frames < 4 || MenuChild("name") || !MenuChild(back))
            return false;
        after();
        return true;
    });
}

void AddMenuWait(Probe& probe) {
    // The menu is built by the script's coroutine once the loop runs.
    probe.steps.push_back([] { return MenuChild("quit") != nullptr; });
}

// A notice's OK pressed, then the menu built again through the loader (as coming back from the
// map builds it) and 60 frames of it.
void AddOkThenTheMenuAgain(Probe& probe) {
    AddPress(probe, "ok");
    AddMenuWait(probe);
    auto first = std::make_shared<std::shared_ptr<bool>>();
    AddStep(probe, [first] {
        *first = MenuIdentity();
        LuaDo("SetGamePart(1); SwapToModal('scripts/loader.lua');");
    });
    probe.steps.push_back([first] { return MenuIdentity() != nullptr && MenuIdentity() != *first && MenuChild("quit"); });
    AddWait(probe, 60);
}

// A fresh start asks for the first player over the menu (the menu's music already playing);
// the second comes from the player choice, the first is chosen again; the options switch the
// sound off and show full screen, and quit ends the game.
TEST_F(MainMenuTest, TheFirstPlayerIsAskedForAndTheMenuChoosesPlayersSetsOptionsAndQuits) {
    Probe probe;
    probe.askFirstPlayer = true;
    probe.closes = 0;
    std::vector<std::string> seen;
    probe.steps.push_back([&] {
        if (!MenuChild("name"))
            return false;
        // The screen holding the menu has its size: an empty one shows black under the dialog.
        const OC50::TWindow* screen = Menu() ? Menu()->GetParent() : nullptr;
        const OC50::TRect r = screen ? screen->GetGlobalRect() : OC50::TRect(0, 0, 0, 0);
        seen.push_back(std::string("asked over ") + (Menu() ? "the menu" : "nothing") + " on a screen of " +
                       std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ", track " +
                       PlayingTrack());
        return true;
    });
    AddNewPlayer(probe, nullptr, "Player 1", "quit", [&] {
        seen.push_back("menu: " + Greeting() + " | current " + Current() + " | " +
                       LuaEval("GetLabel('title')") + " / " + LuaEval("GetLabel('play')") + " / " +
                       LuaEval("GetLabel('changeplayer')") + " / " + LuaEval("GetLabel('options')") + " / " +
                       LuaEval("GetLabel('credits')") + " / " + LuaEval("GetLabel('quit')"));
    });
    probe.steps.push_back([] { return Click("changeplayer"); });
    probe.steps.push_back([&] {
        if (!MenuChild("button0"))
            return false;
        seen.push_back("choice: " + Choices());
        return true;
    });
    AddNewPlayer(probe, "newplayer", "Player 2", "button0", [&] { seen.push_back("choice: " + Choices()); });
    AddPress(probe, "button0", [&] { seen.push_back("choice: " + Choices() + " | current " + Current()); });
    probe.steps.push_back([] { return Click("ok"); });
    probe.steps.push_back([&] {
        if (!MenuChild("quit"))
            return false;
        seen.push_back("menu: " + Greeting() + " | current " + Current());
        return true;
    });
    probe.steps.push_back([] { return Click("options"); });
    // SDL's offscreen display is no larger than the game: the game plays full screen and the
    // box cannot switch it off.
    auto options = [&seen](const std::string& what) {
        TPlayerSettings* settings = TPlayerSettings::GetInstance();
        const OC50::TWindow* fullscreen = MenuChild("fullscreen");
        seen.push_back(what + ": soundoff " + std::to_string(settings->GetPrefsDB()->GetInt("soundoff", -9, -2)) +
                       ", box " + (Toggled("mutebox") ? "on" : "off") + " | full screen " +
                       (IsFullScreen() ? "yes" : "no") + ", box " + (Toggled("fullscreen") ? "on" : "off") +
                       (fullscreen && !(fullscreen->GetFlags() & OC50::TWindow::kEnabled) ? " disabled" : ""));
    };
    probe.steps.push_back([&] {
        if (!MenuChild("mutebox"))
            return false;
        options("options");
        return true;
    });
    AddPress(probe, "mutebox", [&] { options("mutebox"); });
    AddPress(probe, "fullscreen", [&] { options("fullscreen"); });
    AddPress(probe, "ok", [&] { seen.push_back(std::string("ok: ") + (MenuChild("quit") ? "menu" : "options")); });
    probe.steps.push_back([&] {
        seen.push_back("track " + PlayingTrack());
        return Click("quit");
    });
    // The quit ends the loop; a frame that comes after it means the button did nothing.
    probe.steps.push_back([frames = 0]() mutable { return ++frames > 200; });
    EXPECT_EQ(0, Run(probe));
    const std::string menuTrack = "audio/music/mainmenu.ogg";
    EXPECT_EQ((std::vector<std::string>{
                  "asked over the menu on a screen of 1024x768, track " + menuTrack,
                  "menu: 'Welcome, Player 1!', change player | current 0 Player 1 | Sea Bar / Play / "
                  "Change player / Options / Credits / Quit",
                  "choice: Player 1*",
                  "choice: Player 1 Player 2*",
                  "choice: Player 1* Player 2 | current 1 Player 2",
                  "menu: 'Welcome, Player 1!', change player | current 0 Player 1",
                  "options: soundoff 0, box off | full screen yes, box on disabled",
                  "mutebox: soundoff 1, box on | full screen yes, box on disabled",
                  "fullscreen: soundoff 1, box on | full screen yes, box on disabled",
                  "ok: menu",
                  "track " + menuTrack,
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
    EXPECT_EQ(std::string::npos, Log().find("not found")) << Log();
}

// The first new-player dialog cancelled leaves nobody to play: in the change of player's place
// the menu offers a new player, whose dialog makes one (a name of mark-up, drawn as typed in the
// greeting and the player choice); then the change of player is back.
TEST_F(MainMenuTest, WithTheFirstDialogCancelledTheMenuStillOffersANewPlayer) {
    Probe probe;
    probe.askFirstPlayer = true;
    std::vector<std::string> seen;
    probe.steps.push_back([] { return MenuChild("name") != nullptr; });
    probe.steps.push_back([] { return Click("cancel"); });
    probe.steps.push_back([&seen, frames = 0]() mutable {
        if (++frames < 4 || MenuChild("name") || !MenuChild("quit"))
            return false;
        seen.push_back("cancelled: " + Greeting() + " | players " + LuaEval("GetNumUsers()"));
        return true;
    });
    AddNewPlayer(probe, "newplayer", "<br>Ann\\", "quit",
                 [&] { seen.push_back("made: " + Greeting() + " | players " + LuaEval("GetNumUsers()")); });
    probe.steps.push_back([] { return Click("changeplayer"); });
    probe.steps.push_back([&seen] {
        if (!MenuChild("button0"))
            return false;
        seen.push_back("choice: " + Choices());
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "cancelled: no welcome, no change player, new player | players 0",
                  "made: 'Welcome, <br>Ann\\!', change player | players 1",
                  "choice: <br>Ann\\*",
              }),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// The file as a kill right after the press would leave it: the next start comes back with the
// new player current, and the options write that player's choice, not the installation's.
TEST_F(MainMenuTest, ANewPlayerIsCurrentOnDiskAtOnceForTheStartAfterAKill) {
    const std::string kept = DataFolder() + "/prefsdb.at-kill";
    Probe first;
    first.askFirstPlayer = true;
    AddNewPlayer(first, nullptr, "Player 1", "quit", [&] { std::filesystem::copy_file(PrefsPath(), kept); });
    EXPECT_EQ(0, Run(first));
    std::filesystem::rename(kept, PrefsPath());

    Probe next;
    next.askFirstPlayer = true;
    std::string current;
    AddMenuWait(next);
    AddPress(next, "options");
    AddPress(next, "mutebox", [&] { current = Current(); });
    AddPress(next, "ok");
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
    probe.askFirstPlayer = true;
    std::vector<std::string> seen;
    AddNewPlayer(probe, nullptr, "Ann", "quit");
    probe.steps.push_back([] { return Click("changeplayer"); });
    probe.steps.push_back([] { return MenuChild("button0") != nullptr; });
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
        seen.push_back(LuaEval("GetLabel('hint')") + (MenuChild("button0") ? " | choice" : " | dialog"));
        return true;
    });
    probe.steps.push_back([] { return Click("cancel"); });
    probe.steps.push_back([&seen, frames = 0]() mutable {
        if (++frames < 4 || !MenuChild("button0"))
            return false;
        seen.push_back("choice: " + Choices() + " | players " + LuaEval("GetNumUsers()"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"That name is taken | dialog", "choice: Ann* | players 1"}), seen);
}

// Straight from the start-up, with the players already on disk: the greeting names the current
// one, drawn as typed whatever its name holds (mark-up and escapes included); without any player
// the greeting and the change of player hide and a new player is offered instead.
TEST_F(MainMenuTest, TheMenuGreetsTheCurrentPlayerOrHidesTheGreeting) {
    struct Row {
        std::vector<std::string> players;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {{}, "no welcome, no change player, new player"},
        {{"Ann"}, "'Welcome, Ann!', change player"},
        {{"Ann", "Bo"}, "'Welcome, Bo!', change player"},
        {{"%1% \"q\" ]] \\n"}, "'Welcome, %1% \"q\" ]] \\n!', change player"},
        {{"<br>Hi"}, "'Welcome, <br>Hi!', change player"},
        {{"back\\", "<b>\\<i>"}, "'Welcome, <b>\\<i>!', change player"},
    };
    for (const Row& row : rows) {
        // Each run from an empty data folder.
        std::filesystem::remove_all(std::filesystem::path(DataFolder()).parent_path());
        Probe probe;
        // With none, the dialog the menu would open for the first player left out.
        probe.askFirstPlayer = !row.players.empty();
        probe.afterInit = [&row] {
            for (const std::string& name : row.players)
                TPlayerSettings::GetInstance()->CreateNewUser(OC50::TString(name.c_str()));
        };
        std::string seen;
        AddMenuWait(probe);
        AddStep(probe, [&seen] { seen = Greeting(); });
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(row.expected, seen) << row.players.size() << " players";
    }
}

// The life flags of the menu windows seen so far: "SetWelcomeName" against the menus that are
// alive (a menu taken out of the tree lives on until its deletion).
struct MenuLives {
    std::vector<std::shared_ptr<bool>> flags;
    std::shared_ptr<bool> last;
    int built = 0;

    void Look() {
        std::shared_ptr<bool> menu = MenuIdentity();
        if (menu && menu != last) {
            flags.push_back(menu);
            ++built;
        }
        last = std::move(menu);
    }
    int Alive() const {
        int alive = 0;
        for (const auto& flag : flags)
            alive += *flag ? 1 : 0;
        return alive;
    }
};

// "SetWelcomeName" in every frame against the menu windows that live: bound while one does,
// through a swap to the loader and back and through the reload key's (the old menu goes after
// the new one bound its own, or before); the configuration is read again exactly when a menu
// closes after R, which a marker written into a cached document shows.
TEST_F(MainMenuTest, TheReloadKeyReloadsTheConfigurationAndTheMenuKeepsItsFunctionBound) {
    Probe probe;
    probe.afterInit = [] { SetCheats(true); };
    MenuLives lives;
    std::vector<std::string> frames;
    probe.afterDraw = [&] {
        lives.Look();
        const std::string now = std::to_string(lives.Alive()) + " alive, " + LuaEval("type(SetWelcomeName)");
        if (frames.empty() || frames.back() != now)
            frames.push_back(now);
    };
    auto marker = [] {
        TiXmlDocument* document = TResourceManager::GetInstance()->GetXmlDocument("config/mainmenu/ships.xml");
        const char* value = document && document->RootElement() ? document->RootElement()->Attribute("marker") : nullptr;
        return std::string(value ? value : "none");
    };
    std::vector<std::string> seen;
    AddMenuWait(probe);
    AddStep(probe, [&] {
        TResourceManager::GetInstance()->GetXmlDocument("config/mainmenu/ships.xml")->RootElement()->SetAttribute(
            "marker", "set");
        // A swap to the loader without R: the menu closes, nothing is reloaded.
        LuaDo("SetGamePart(1); SwapToModal('scripts/loader.lua');");
    });
    probe.steps.push_back([&] { return lives.built == 2 && MenuChild("quit"); });
    AddStep(probe, [&] {
        seen.push_back("closed without R: marker " + marker());
        SendKey(0x52);
    });
    probe.steps.push_back([&] { return lives.built == 3 && MenuChild("quit"); });
    AddStep(probe, [&] { seen.push_back("closed after R: marker " + marker()); });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"closed without R: marker set", "closed after R: marker none"}), seen);
    EXPECT_EQ(3, lives.built);
    // Frames with no menu alive show no function, frames with one show it.
    for (const std::string& frame : frames)
        EXPECT_EQ(frame.rfind("0 alive", 0) == 0, frame.find("nil") != std::string::npos) << frame;
    EXPECT_NE(std::find(frames.begin(), frames.end(), "0 alive, nil"), frames.end());
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// Without cheat mode R and every other key are taken by the menu and do nothing: the same menu
// stays, nothing is reloaded, no dialog opens.
TEST_F(MainMenuTest, WithoutCheatModeEveryKeyIsTakenAndNothingHappens) {
    Probe probe;
    probe.afterInit = [] { SetCheats(false); };
    std::vector<std::string> seen;
    const TMainMenu* menu = nullptr;
    std::shared_ptr<bool> menuIdentity;
    AddMenuWait(probe);
    AddStep(probe, [&] {
        menu = Menu();
        menuIdentity = MenuIdentity();
        TResourceManager::GetInstance()->GetXmlDocument("config/mainmenu/ships.xml")->RootElement()->SetAttribute(
            "marker", "set");
        for (const int key : {0x52, 0x41, 0x72, 13, 27, 0x7f, -1})
            seen.push_back(std::to_string(key) + (Menu()->OnKeyDown(int8_t(key), 0) ? " taken" : " passed"));
        SendKey('R');
        SendKey('R', 1);
    });
    AddWait(probe, 30);
    AddStep(probe, [&] {
        const TiXmlDocument* document = TResourceManager::GetInstance()->GetXmlDocument("config/mainmenu/ships.xml");
        seen.push_back(std::string(MenuIdentity() == menuIdentity ? "same menu" : "another menu") + ", reload " +
                       (menu->IsReloadOnClose() ? "set" : "not set") + ", marker " +
                       (document->RootElement()->Attribute("marker") ? "kept" : "gone") + ", top " +
                       (MenuChild("quit") ? "menu" : "other"));
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"82 taken", "65 taken", "114 taken", "13 taken", "27 taken", "127 taken",
                                        "-1 taken", "same menu, reload not set, marker kept, top menu"}),
              seen);
}

// SDL's offscreen display lists no mode of 1024 by 768, so the game's init finds none: the
// warning opens on the first menu's first timer step, once; a menu built again later does not
// warn again.
TEST_F(MainMenuTest, TheDisplayWarningOpensOnceOnTheFirstMenusFirstStep) {
    Probe probe;
    probe.smallDisplayWarning = true;
    bool foundAtInit = true;
    probe.afterInit = [&foundAtInit] { foundAtInit = TPlayerSettings::GetInstance()->IsHighResolutionAvailable(); };
    int frame = 0, menuFrame = -1, warningFrame = -1, warnings = 0;
    bool warningShown = false;
    probe.afterDraw = [&] {
        ++frame;
        if (menuFrame < 0 && Menu())
            menuFrame = frame;
        const bool shown = MenuChild("resolutionfail") != nullptr;
        if (shown && !warningShown) {
            ++warnings;
            if (warningFrame < 0)
                warningFrame = frame;
        }
        warningShown = shown;
    };
    std::vector<std::string> seen;
    // Frames of 16 ms on the test's clock: the menu's timer steps at each, however long they take.
    AddTestClock(probe);
    probe.steps.push_back([] { return MenuChild("resolutionfail") != nullptr; });
    AddStep(probe, [&] {
        seen.push_back("warning: " + LuaEval("GetLabel('title')") + ", flag " +
                       (TPlayerSettings::GetInstance()->IsHighResolutionAvailable() ? "set" : "clear"));
    });
    AddOkThenTheMenuAgain(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_FALSE(foundAtInit);
    EXPECT_EQ((std::vector<std::string>{"warning: Small screen, flag set"}), seen);
    EXPECT_EQ(1, warnings);
    EXPECT_GE(warningFrame - menuFrame, 0);
    EXPECT_LE(warningFrame - menuFrame, 2) << "the menu's first timer step runs at its first frame";
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// Without the menu's scenery documents the menu opens bare, draws and steps; with them it has
// its environment, ships and gulls. A menu dialog without "welcome" or "changeplayer" greets
// nobody and hides nothing.
TEST_F(MainMenuTest, TheMenuOpensWithoutItsSceneryDocumentsOrItsGreetingWindows) {
    std::vector<std::string> seen;
    auto scenery = [&seen](const char* when) {
        const TMainMenu* menu = Menu();
        seen.push_back(std::string(when) + ": " + (menu && menu->GetEnvironment() ? "sea" : "no sea") + ", " +
                       (menu && menu->GetShips() ? "ships" : "no ships") + ", " +
                       (menu && menu->GetSeagulls() ? "gulls" : "no gulls"));
    };
    {
        Probe probe;
        AddMenuWait(probe);
        AddStep(probe, [&] { scenery("staged"); });
        EXPECT_EQ(0, Run(probe));
    }
    const std::string assets = UseOwnAssets({});
    for (const char* file : {"config/mainmenu/environment.xml", "config/mainmenu/ships.xml", "config/mainmenu/seagulls.xml"})
        RemoveOwnAsset(assets, file);
    Probe probe;
    AddMenuWait(probe);
    AddWait(probe, 30);
    AddStep(probe, [&] { scenery("no documents"); });
    AddStep(probe, [] { TPlayerSettings::GetInstance()->CreateNewUser("Ann"); });
    AddDialogOverMenu(probe, "bare", "MainMenu{ name='bare', x=0, y=0, w=10, h=10, "
                                     "Text{ name='other', x=0, y=0, w=10, h=10 } }");
    AddStep(probe, [&] {
        LuaDo("SetWelcomeName()");
        seen.push_back("bare menu: " + LuaEval("GetLabel('other')") + "|" + LuaEval("type(SetWelcomeName)"));
    });
    AddCloseDialog(probe, "bare");
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"staged: sea, ships, gulls", "no documents: no sea, no ships, no gulls",
                                        "bare menu: |function"}),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();

    // Documents that parse but lack their element: each left out with a line naming it.
    seen.clear();
    for (const char* file : {"config/mainmenu/environment.xml", "config/mainmenu/ships.xml", "config/mainmenu/seagulls.xml"})
        WriteOwnAsset(assets, file, "<other/>");
    Probe other;
    AddMenuWait(other);
    AddWait(other, 2);
    AddStep(other, [&] { scenery("other elements"); });
    EXPECT_EQ(0, Run(other));
    EXPECT_EQ(std::vector<std::string>{"other elements: no sea, no ships, no gulls"}, seen);
    std::vector<std::string> warnings;
    for (const std::string& line : LogProblemsNaming(Log(), {"TMenuScenery"}))
        warnings.push_back(line.substr(line.find("Warning: ")));
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TMenuScenery: \"config/mainmenu/environment.xml\" has no \"root\" element; it is left out",
                  "Warning: TMenuScenery: \"config/mainmenu/ships.xml\" has no \"ships\" element; it is left out",
                  "Warning: TMenuScenery: \"config/mainmenu/seagulls.xml\" has no \"root\" element; it is left out",
              }),
              warnings);
}

// A player's preference file damaged since the last run, cut short or overwritten from its start:
// the game asks for a player as at a first start, and once the name is given the menu says, over
// itself, that the profile cannot be read and nothing played now is kept (the dialog and its
// texts drawn as reviewed); OK goes on (the first row plays on: the menu built again does not say
// it again, and a level begins). After the quit the file still holds the damaged bytes, and one
// log line names it.
TEST_F(MainMenuTest, ADamagedProfileIsSaidOnceOverTheMenuAndLeftAsItIsWhilePlayGoesOn) {
    struct Row {
        const char* what;
        std::function<std::string(const std::string&)> damage;
        // Shot, played on and shown again.
        bool playOn;
        // The display warning due too: the two notices come one after the other.
        bool smallDisplay;
    };
    const Row rows[] = {
        {"cut short", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }, true, false},
        {"overwritten from its start, on a small display",
         [](const std::string& bytes) { return std::string(1024, 'x') + bytes.substr(1024); }, false, true},
    };
    Probe made;
    made.afterInit = [] { TPlayerSettings::GetInstance()->CreateNewUser("Ann"); };
    EXPECT_EQ(0, Run(made));
    const std::string profile = qztest::ReadFile(PrefsPath());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string damaged = row.damage(profile);
        ASSERT_TRUE(qztest::WriteFile(PrefsPath(), damaged));

        Probe probe;
        probe.realDisplay = row.playOn;
        probe.askFirstPlayer = true;
        probe.smallDisplayWarning = row.smallDisplay;
        int notices = 0;
        bool noticeShown = false;
        probe.afterDraw = [&] {
            const bool shown = MenuChild("profileunreadable") != nullptr;
            notices += shown && !noticeShown;
            noticeShown = shown;
        };
        std::vector<std::string> seen;
        AddTestClock(probe);
        probe.steps.push_back([&] {
            if (!MenuChild("name"))
                return false;
            seen.push_back("asked for a player; players " + LuaEval("GetNumUsers()"));
            return true;
        });
        AddNewPlayer(probe, nullptr, "Bea", row.smallDisplay ? "resolutionfail" : "profileunreadable");
        if (row.smallDisplay)
            AddPress(probe, "ok", [&] { seen.push_back("display warning"); });
        probe.steps.push_back([&] {
            if (!MenuChild("profileunreadable"))
                return false;
            seen.push_back("notice: " + DrawnLabel("title") + " / " + DrawnLabel("text") + " / " + DrawnLabel("ok"));
            return true;
        });
        FrameCapture capture;
        qztest::Image frame;
        if (row.playOn) {
            // Shot with the pointer away and the sparkles of the name's OK gone.
            AddStep(probe, [] { SendMouseMove(4, 4); });
            probe.steps.push_back([] { return !TClickSparkles::Get() || TClickSparkles::Get()->GetEffectCount() == 0; });
            AddFrameCapture(probe, capture, frame);
            AddOkThenTheMenuAgain(probe);
            AddStep(probe, [&] {
                seen.push_back(std::string("menu again: ") +
                               (MenuChild("profileunreadable") ? "the notice" : "no notice") + ", " + Greeting());
            });
            AddLevelSteps(probe, 1);
            AddStep(probe, [&] {
                seen.push_back(std::string("level ") + (LevelWindow() ? "on" : "off") + "; players " +
                               LuaEval("GetNumUsers()") + ", current " + Current());
            });
        } else {
            AddPress(probe, "ok", [&] { seen.push_back(std::string("ok: ") + Greeting()); });
        }
        EXPECT_EQ(0, Run(probe));
        std::vector<std::string> expected = {
            "asked for a player; players 0",
            "notice: Profile damaged / Your saved profile cannot be read, so the game|starts as for a new player and "
            "what you play|now is not kept. The file itself is left as it is. / OK",
        };
        if (row.playOn)
            expected.insert(expected.end(), {"menu again: no notice, 'Welcome, Bea!', change player",
                                             "level on; players 1, current 0 Bea"});
        else
            expected.push_back("ok: 'Welcome, Bea!', change player");
        if (row.smallDisplay)
            expected.insert(expected.begin() + 1, "display warning");
        EXPECT_EQ(expected, seen);
        EXPECT_EQ(1, notices);
        EXPECT_TRUE(damaged == qztest::ReadFile(PrefsPath())) << "the damaged file was written";
        const std::string log = Log();
        EXPECT_EQ(1u, LogProblemsNaming(log, {"prefsdb.dat"}).size()) << log;
        EXPECT_NE(std::string::npos, log.find("ERROR: TPrefsDB: cannot read")) << log;
        EXPECT_EQ(std::string::npos, log.find("Lua Error")) << log;
        if (row.playOn) {
            ASSERT_EQ(frame.width, 1024u);
            EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 312, 244, 400, 280), QZ_GOLDEN_DIR,
                                                 "menu_profile_unreadable"));
        }
    }
}

std::atomic<uint64_t> gMenuNow{0};

// The menu over its sea after 60 frames of 16 ms, the game's random numbers seeded: the black
// fill, the sea, the title, the welcome and the buttons (no ship or gull is out yet).
TEST_F(MainMenuTest, TheMenuAfterSixtyFrames) {
    Probe probe;
    probe.realDisplay = true;
    probe.afterInit = [] {
        TGlobals::GetInstance()->GetRandom().Seed(20261215u);
        TPlayerSettings::GetInstance()->CreateNewUser("Ann");
    };
    AddMenuWait(probe);
    AddStep(probe, [] {
        gMenuNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gMenuNow.load(); });
    });
    for (int i = 0; i < 60; ++i)
        AddStep(probe, [] { gMenuNow += 16; });
    FrameCapture capture;
    qztest::Image frame;
    AddFrameCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    qzos::SetMonotonicSource({});
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(frame, QZ_GOLDEN_DIR, "main_menu"));
}

} // namespace mainmenutest
