// The trophy room in the running game, opened with the main menu's Trophies button and left with
// its Back button: the picture each of the thirteen items shows for stored trophies (odd stored
// values included); the developer keys in cheat mode (a row stepped, a single trophy toggled,
// all cleared, the shelves rebuilt at once) and nothing without it; the configuration reloaded
// when the room closes after R only. On a clock the test moves: a panel fading in and out at
// its speed, the picture playing while hovered and keeping its frame when left, overlapping
// areas, areas of too few points, the room closed during a fade. Odd documents: missing
// elements, odd positions, layers, pictures and fade speeds. The sample room as OpenGL draws it.
#include "core/foundation/TDataElement.h"
#include "core/foundation/TString.h"
#include "core/shell/TPrefsDB.h"
#include "core/sprites/T2dAnimationInstance.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/TClickSparkles.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/screens/trophies/TTrophies.h"
#include "game/screens/trophies/TTrophyRoomItem.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"
#include "platform/window/window_main.h"
#include "support/TempDir.h"

#include "core/render/TTextGraphic.h"
#include "core/sprites/TTextSprite.h"

#include <gtest/gtest.h>
#include "core/foundation/TXmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace trophyroomtest {

using namespace qzgametest;
using OC50::TString;

class TrophyRoomTest : public GameRun {};

std::atomic<uint64_t> gRoomNow{0};

// From here on the game's clock moves only by the test's ticks.
void AddRoomClock(Probe& probe) {
    AddStep(probe, [] {
        gRoomNow = qzos::MonotonicMs() + 1000;
        qzos::SetMonotonicSource([] { return gRoomNow.load(); });
    });
    probe.afterShutdown = [] {
        qzos::SetMonotonicSource({});
        gRoomNow = 0;
    };
}

// 16 ms on for the next frame: the room's 16 ms timer then steps once a frame.
void Tick() { gRoomNow += 16; }

// Steps that only wait let the test's clock, when there is one, move too: the dialog's script
// runs on it.
void TickIfClocked() {
    if (gRoomNow != 0)
        Tick();
}

void AddTicks(Probe& probe, int frames) {
    for (int i = 0; i < frames; ++i)
        AddStep(probe, Tick);
}

// The menu has a button of that name; the room is the window of the top modal.
TTrophies* Room() { return dynamic_cast<TTrophies*>(TopModalChild("trophies")); }

TTrophyRoomItem* Item(size_t index) {
    TTrophies* room = Room();
    return room && index < room->GetItems().size() ? room->GetItems()[index].get() : nullptr;
}

void ClickCentre(OC50::TWindow* window) {
    const OC50::TRect area = window->GetGlobalRect();
    SendClick(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2);
}

// The top modal's button of that name pressed, then until `done`.
void AddPressUntil(Probe& probe, const char* button, std::function<bool()> done) {
    probe.steps.push_back([button] {
        TickIfClocked();
        OC50::TWindow* window = TopModalChild(button);
        if (!window)
            return false;
        ClickCentre(window);
        return true;
    });
    probe.steps.push_back([done] {
        TickIfClocked();
        return done();
    });
}

// The menu's Trophies button pressed, then until the room is up.
void AddOpenRoom(Probe& probe) {
    probe.steps.push_back([] {
        TickIfClocked();
        return TopModalChild("quit") != nullptr;
    });
    AddPressUntil(probe, "trophies", [] { return Room() != nullptr; });
}

// The room's Back button pressed, then until the menu is on top again.
void AddCloseRoom(Probe& probe) {
    AddPressUntil(probe, "back", [] { return TopModalChild("quit") != nullptr && !Room(); });
}

// The element an item shows: its picture's name without folder and extension.
std::string Shown(const TTrophyRoomItem* item) {
    const auto texture = item && item->GetSprite() ? item->GetSprite()->GetAnimatedTexture() : nullptr;
    if (!texture)
        return "none";
    std::string name = Str(texture->GetName());
    name = name.substr(name.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

std::string Shelves() {
    std::string out;
    if (TTrophies* room = Room())
        for (const auto& item : room->GetItems())
            out += (out.empty() ? "" : " ") + Shown(item.get());
    return out;
}

const char* const kDisabled[] = {"drink",   "juice",   "customer", "monkey",          "salute",      "tips", "tasks",
                                 "expert",  "world01", "world02",  "world03", "all_collections", "all_trophies"};

// Every item disabled but those given (item index to the element's name after "trophy_").
std::string ShelvesWith(const std::map<int, std::string>& earned) {
    std::string out;
    for (int i = 0; i < 13; ++i) {
        const auto found = earned.find(i);
        out += std::string(i ? " " : "") + "trophy_" +
               (found != earned.end() ? found->second : std::string(kDisabled[i]) + "_dis");
    }
    return out;
}

// Every trophy cleared, then these stored: "1" as the game stores an earned trophy, any other
// text as it is.
void StoreTrophies(const std::vector<std::pair<int, std::string>>& stored) {
    for (int trophy = 0; trophy < kTrophyCount; ++trophy)
        SetTrophy(trophy, false);
    OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
    for (const auto& [trophy, text] : stored) {
        if (text == "1")
            SetTrophy(trophy, true);
        else
            prefs->SetString(TString::Format("trophy%d", trophy), TString(text.c_str()), prefs->GetCurrentUser(),
                             false);
    }
}

std::string EarnedList() {
    std::string out;
    for (int trophy = 0; trophy < kTrophyCount; ++trophy)
        if (GetTrophy(trophy))
            out += (out.empty() ? "" : ",") + std::to_string(trophy);
    return out.empty() ? "none" : out;
}

std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// The highest tier earned shows, tested highest first; a stored value other than 1 is not earned.
TEST_F(TrophyRoomTest, EachPictureShowsItsHighestTierEarnedOrItsDisabledElement) {
    struct Row {
        std::vector<std::pair<int, std::string>> stored;
        std::string expected;
    };
    std::vector<std::pair<int, std::string>> all;
    for (int trophy = 0; trophy < kTrophyCount; ++trophy)
        all.emplace_back(trophy, "1");
    const std::vector<Row> rows = {
        {{}, ShelvesWith({})},
        {{{0, "1"}, {1, "1"}}, ShelvesWith({{0, "drink_500"}})},
        {{{0, "1"}, {2, "1"}}, ShelvesWith({{0, "drink_1000"}})},
        {{{0, "2"}, {1, "-1"}, {2, "text"}, {18, "1"}}, ShelvesWith({{8, "world01"}})},
        {{{3, "1"}, {15, "1"}, {16, "1"}, {21, "1"}, {24, "1"}, {25, "1"}, {27, "1"}},
         ShelvesWith(
             {{1, "juice_100"}, {5, "tips_10000"}, {6, "tasks_20"}, {7, "expert_40"}, {11, "all_collections"}})},
        {all, ShelvesWith({{0, "drink_1000"}, {1, "juice_1000"}, {2, "customer_3000"}, {3, "monkey_3000"},
                           {4, "salute_150"}, {5, "tips_100000"}, {6, "tasks_60"}, {7, "expert_60"}, {8, "world01"},
                           {9, "world02"}, {10, "world03"}, {11, "all_collections"}, {12, "all_trophies"}})},
    };
    Probe probe;
    std::vector<std::string> seen;
    std::string scenery;
    for (const Row& row : rows) {
        AddStep(probe, [&row] { StoreTrophies(row.stored); });
        AddOpenRoom(probe);
        AddStep(probe, [&] {
            seen.push_back(Shelves());
            TTrophies* room = Room();
            scenery = std::string(room->GetEnvironment() ? "room" : "no room") + ", " +
                      (room->GetShips() ? "ships" : "no ships") + ", " + (room->GetSeagulls() ? "gulls" : "no gulls") +
                      ", title " + LuaEval("GetLabel('title')");
        });
        AddCloseRoom(probe);
    }
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.push_back(row.expected);
    EXPECT_EQ(expected, seen);
    EXPECT_EQ("room, ships, gulls, title Trophies", scenery);
    const std::string log = Log();
    for (const char* line : {"ERROR", "Warning: ", "not found", "Lua Error"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

// Cheat mode on: "1" steps the drink row none, 100, 500, 1000, none; shift with "1" to "5"
// toggles the single trophies, with "6" to "8" it steps their rows; "0" clears all. Off: no key
// changes anything, and every key is taken either way.
TEST_F(TrophyRoomTest, InCheatModeTheNumberKeysChangeTheShelvesAtOnce) {
    struct Press {
        int key;
        uint32_t modifiers;
        std::map<int, std::string> shown;
        const char* earned;
    };
    const std::vector<Press> presses = {
        {'1', 0, {{0, "drink_100"}}, "0"},
        {'1', 0, {{0, "drink_500"}}, "0,1"},
        {'1', 0, {{0, "drink_1000"}}, "0,1,2"},
        {'1', 0, {}, "none"},
        {'1', qzwin::kModShift, {{8, "world01"}}, "18"},
        {'1', qzwin::kModShift, {}, "none"},
        {'5', qzwin::kModShift, {{12, "all_trophies"}}, "28"},
        {'5', 0, {{4, "salute_50"}, {12, "all_trophies"}}, "12,28"},
        {'2', qzwin::kModShift, {{4, "salute_50"}, {9, "world02"}, {12, "all_trophies"}}, "12,19,28"},
        {'0', 0, {}, "none"},
        {'6', qzwin::kModShift, {{5, "tips_1000"}}, "15"},
        {'7', 0, {{5, "tips_1000"}, {7, "expert_20"}}, "15,24"},
        {'8', qzwin::kModShift, {{5, "tips_1000"}, {6, "tasks_20"}, {7, "expert_20"}}, "15,21,24"},
        {'3', 0, {{2, "customer_250"}, {5, "tips_1000"}, {6, "tasks_20"}, {7, "expert_20"}}, "6,15,21,24"},
        {'4', 0, {{2, "customer_250"}, {3, "monkey_250"}, {5, "tips_1000"}, {6, "tasks_20"}, {7, "expert_20"}},
         "6,9,15,21,24"},
        {'4', qzwin::kModShift,
         {{2, "customer_250"}, {3, "monkey_250"}, {5, "tips_1000"}, {6, "tasks_20"}, {7, "expert_20"},
          {11, "all_collections"}},
         "6,9,15,21,24,27"},
        {'3', qzwin::kModShift,
         {{2, "customer_250"}, {3, "monkey_250"}, {5, "tips_1000"}, {6, "tasks_20"}, {7, "expert_20"},
          {10, "world03"}, {11, "all_collections"}},
         "6,9,15,20,21,24,27"},
        {'0', qzwin::kModShift, {}, "none"},
    };
    Probe probe;
    probe.afterInit = [] { SetCheats(true); };
    AddStep(probe, [] { StoreTrophies({}); });
    AddOpenRoom(probe);
    std::vector<std::string> seen;
    for (const Press& press : presses) {
        AddStep(probe, [&press] { SendKey(press.key, press.modifiers); });
        AddStep(probe, [&seen] { seen.push_back(Shelves() + " | " + EarnedList()); });
    }
    // Keys that do nothing in cheat mode; then cheat mode off.
    const TTrophyRoomItem* before = nullptr;
    AddStep(probe, [&] {
        std::string taken;
        for (const int key : std::initializer_list<int>{'9', 'A', 27, 13, -1, ' '})
            taken += Room()->OnKeyDown(int8_t(key), 0) ? "t" : "p";
        seen.push_back("cheats, other keys: " + taken + " | " + Shelves() + " | " + EarnedList());
        StoreTrophies({{0, "1"}});
        SetCheats(false);
        Room()->ClearItems();
        Room()->CreateItems();
        before = Item(0);
        for (const auto& [key, modifiers] : std::vector<std::pair<int, uint32_t>>{
                 {'1', 0}, {'2', qzwin::kModShift}, {'0', 0}, {'R', 0}, {'8', 0}})
            SendKey(key, modifiers);
    });
    AddWait(probe, 3);
    AddStep(probe, [&] {
        std::string taken;
        for (const int key : std::initializer_list<int>{'1', '0', 'R', 'A', 27, -1})
            taken += Room()->OnKeyDown(int8_t(key), key == '1' ? 1 : 0) ? "t" : "p";
        seen.push_back(std::string("no cheats: ") + taken + " | " + (Item(0) == before ? "same items" : "new items") +
                       " | " + Shown(Item(0)) + " | " + EarnedList() + " | reload " +
                       (Room()->IsReloadOnClose() ? "set" : "not set"));
    });
    AddCloseRoom(probe);
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Press& press : presses)
        expected.push_back(ShelvesWith(press.shown) + " | " + press.earned);
    expected.push_back("cheats, other keys: tttttt | " + ShelvesWith({}) + " | none");
    expected.push_back("no cheats: tttttt | same items | trophy_drink_100 | 0 | reload not set");
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// A marker written into the cached room document survives a room closed without R and is gone
// after one closed after R (the documents are read again in place).
TEST_F(TrophyRoomTest, TheConfigurationIsReloadedWhenTheRoomClosesAfterR) {
    auto marker = [] {
        TiXmlDocument* document = TResourceManager::GetInstance()->GetXmlDocument("config/trophies/trophies.xml");
        const TiXmlElement* root = document ? document->RootElement() : nullptr;
        const char* value = root ? root->Attribute("marker") : nullptr;
        return std::string(value ? value : "none");
    };
    Probe probe;
    probe.afterInit = [] { SetCheats(true); };
    std::vector<std::string> seen;
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    AddStep(probe, [] {
        TResourceManager::GetInstance()->GetXmlDocument("config/trophies/trophies.xml")->RootElement()->SetAttribute(
            "marker", "set");
    });
    AddOpenRoom(probe);
    AddCloseRoom(probe);
    AddStep(probe, [&] { seen.push_back("closed without R: marker " + marker()); });
    AddOpenRoom(probe);
    AddStep(probe, [] { SendKey('R'); });
    AddStep(probe, [&] {
        seen.push_back(std::string("after R: reload ") + (Room()->IsReloadOnClose() ? "set" : "not set") + ", marker " +
                       marker() + ", " + std::to_string(Room()->GetItems().size()) + " items");
    });
    AddCloseRoom(probe);
    AddStep(probe, [&] { seen.push_back("closed after R: marker " + marker()); });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"closed without R: marker set", "after R: reload set, marker set, 13 items",
                                        "closed after R: marker none"}),
              seen);
}

// The room's document for the hover test: fading at 1 a second; drink and juice overlap around
// (230, 300), the customer's area has two points and the monkey's none (both over that point
// too), the salute's is a circle of 200 points; the other eight pictures have no element.
std::string HoverDocument() {
    std::string circle;
    for (int i = 0; i < 200; ++i) {
        const double angle = 6.283185307179586 * i / 200;
        circle += (i ? ";" : "") + Num(40 * std::cos(angle)) + "," + Num(40 * std::sin(angle));
    }
    const std::string square = "-50,-50;50,-50;50,50;-50,50";
    return "<?xml version=\"1.0\"?>\n<root>\n"
           "  <panel image_panel=\"trophies/panel\" layer=\"20\" alpha_speed=\"1\"/>\n"
           "  <text font=\"fonts/bold.mvec\" size=\"18\" w=\"170\" h=\"56\" color=\"90,56,25,255\" pos=\"0,0\"/>\n"
           "  <trophy_drink_dis image=\"trophies/trophy_drink_dis\" pos=\"200,300\" bbox=\"" + square +
           "\" layer=\"10\" panel_pos=\"200,390\" label=\"trophy_drink_100\"/>\n"
           "  <trophy_juice_dis image=\"trophies/trophy_juice_dis\" pos=\"260,300\" bbox=\"" + square +
           "\" layer=\"10\" panel_pos=\"260,390\" label=\"trophy_juice_100\"/>\n"
           "  <trophy_customer_dis image=\"trophies/trophy_customer_dis\" pos=\"230,300\" bbox=\"-60,-60;60,60\" "
           "layer=\"10\" panel_pos=\"230,390\" label=\"trophy_customer_250\"/>\n"
           "  <trophy_monkey_dis image=\"trophies/trophy_monkey_dis\" pos=\"230,300\" layer=\"10\" "
           "panel_pos=\"230,390\" label=\"trophy_monkey_250\"/>\n"
           "  <trophy_salute_dis image=\"trophies/trophy_salute_dis\" pos=\"700,300\" bbox=\"" + circle +
           "\" layer=\"10\" panel_pos=\"700,390\" label=\"trophy_salute_50\"/>\n"
           "</root>\n";
}

// A player without trophies in the room, from then on on the test's clock.
void AddRoomWithoutTrophiesOnClock(Probe& probe) {
    AddStep(probe, [] { StoreTrophies({}); });
    AddOpenRoom(probe);
    AddRoomClock(probe);
}

// Fading at 1 a second, a hovered panel is fully shown after 1 s of UI time and gone 1 s after
// the mouse left; meanwhile its picture plays "main", and keeps its frame, paused, once left.
// Every step ticks, so each frame's UI step is the one the items took.
TEST_F(TrophyRoomTest, HoveringFadesThePanelInAndOutAndPlaysThePicture) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "config/trophies/trophies.xml", HoverDocument());
    Probe probe;
    AddRoomWithoutTrophiesOnClock(probe);
    std::vector<std::string> seen;
    float ui = 0.0f, fullAt = -1.0f, goneAt = -1.0f;
    bool alphaFollowsTime = true;
    std::set<int32_t> framesWhileHovered;
    int32_t frameAtLeave = -1;
    int leftFrames = 0;
    std::vector<std::weak_ptr<OC50::TSprite>> sprites;
    auto step = [&ui] {
        ui += TGlobals::GetInstance()->GetUITimer().GetDelta();
        Tick();
    };
    AddStep(probe, [&] {
        Tick();
        seen.push_back(std::to_string(Room()->GetItems().size()) + " items: " + Shelves() + ", drink animating " +
                       (Item(0)->GetSprite()->IsAnimating(-1) ? "yes" : "no"));
        SendMouseMove(230, 300);
        std::string hovered;
        for (const auto& item : Room()->GetItems())
            hovered += item->IsHovered() ? "h" : "-";
        seen.push_back("at (230, 300): " + hovered);
    });
    probe.steps.push_back([&] {
        step();
        const TTrophyRoomItem* drink = Item(0);
        if (std::fabs(drink->GetAlpha() - std::min(ui, 1.0f)) > 0.001f ||
            std::fabs(Item(1)->GetAlpha() - drink->GetAlpha()) > 0.0001f ||
            drink->GetPanel()->GetDrawSpec().alpha != drink->GetAlpha())
            alphaFollowsTime = false;
        framesWhileHovered.insert(drink->GetSprite()->GetFrame());
        if (fullAt < 0.0f && drink->GetAlpha() == 1.0f)
            fullAt = ui;
        // Hovered a while longer, then left.
        if (ui < 1.2f)
            return false;
        const auto instance = drink->GetSprite()->GetInstance();
        seen.push_back(std::string("hovered: playing ") + (drink->GetSprite()->IsAnimating(-1) ? "yes" : "no") +
                       ", paused " + (instance && instance->IsPaused() ? "yes" : "no") + ", customer " +
                       Num(Item(2)->GetAlpha()) + ", monkey " + Num(Item(3)->GetAlpha()) + ", salute " +
                       Num(Item(4)->GetAlpha()));
        SendMouseMove(700, 300);
        ui = 0.0f;
        return true;
    });
    probe.steps.push_back([&] {
        step();
        const TTrophyRoomItem* drink = Item(0);
        if (std::fabs(drink->GetAlpha() - std::max(1.0f - ui, 0.0f)) > 0.001f)
            alphaFollowsTime = false;
        // Paused from the first step after the move; a few draws later the frame must stay.
        if (++leftFrames == 3)
            frameAtLeave = drink->GetSprite()->GetFrame();
        if (goneAt < 0.0f && drink->GetAlpha() == 0.0f)
            goneAt = ui;
        if (goneAt < 0.0f || ui < 1.1f)
            return false;
        const auto instance = drink->GetSprite()->GetInstance();
        seen.push_back(std::string("left: paused ") + (instance && instance->IsPaused() ? "yes" : "no") + ", frame " +
                       (drink->GetSprite()->GetFrame() == frameAtLeave ? "kept" : "moved") + ", salute " +
                       (Item(4)->IsHovered() ? "hovered" : "not hovered") + ", alpha " + Num(Item(4)->GetAlpha()));
        // Forced, an area of two points is hovered too; unforced it is not.
        TTrophyRoomItem* customer = Item(2);
        customer->SetHover(OC50::TVec2(230.0f, 300.0f), true, true);
        std::string forced = customer->IsHovered() ? "forced on" : "forced off";
        customer->SetHover(OC50::TVec2(230.0f, 300.0f));
        seen.push_back(forced + (customer->IsHovered() ? ", then on" : ", then off"));
        // Back over the drink: it fades in again while the salute fades out.
        SendMouseMove(230, 300);
        ui = 0.0f;
        return true;
    });
    probe.steps.push_back([&] {
        step();
        if (ui < 0.3f)
            return false;
        const float drink = Item(0)->GetAlpha(), salute = Item(4)->GetAlpha();
        auto part = [](float alpha) { return alpha > 0.0f && alpha < 1.0f ? "part" : "not"; };
        seen.push_back(std::string("closing with the drink fading in ") + part(drink) + " and the salute fading out " +
                       part(salute));
        for (const size_t index : {size_t(0), size_t(4)}) {
            sprites.push_back(Item(index)->GetSprite());
            sprites.push_back(Item(index)->GetPanel());
            sprites.push_back(Item(index)->GetText());
        }
        return true;
    });
    AddCloseRoom(probe);
    AddStep(probe, [&] {
        int alive = 0;
        for (const auto& sprite : sprites)
            alive += sprite.expired() ? 0 : 1;
        seen.push_back("closed: " + std::to_string(alive) + " of their sprites alive");
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "5 items: trophy_drink_dis trophy_juice_dis trophy_customer_dis trophy_monkey_dis trophy_salute_dis, "
                  "drink animating no",
                  "at (230, 300): hh---",
                  "hovered: playing yes, paused no, customer 0, monkey 0, salute 0",
                  "left: paused yes, frame kept, salute hovered, alpha 1",
                  "forced on, then off",
                  "closing with the drink fading in part and the salute fading out part",
                  "closed: 0 of their sprites alive",
              }),
              seen);
    EXPECT_TRUE(alphaFollowsTime);
    EXPECT_GE(fullAt, 1.0f - 0.001f);
    EXPECT_LT(fullAt, 1.0f + 0.017f);
    EXPECT_GE(goneAt, 1.0f - 0.001f);
    EXPECT_LT(goneAt, 1.0f + 0.017f);
    EXPECT_GE(framesWhileHovered.size(), 3u) << "the picture played its frames";
    // The eight pictures without an element, each named once.
    const std::vector<std::string> missing = LogProblemsNaming(Log(), {"trophies.xml"});
    EXPECT_EQ(8u, missing.size()) << Log();
    for (const char* name : {"trophy_tips_dis", "trophy_world02_dis", "trophy_all_trophies_dis"})
        EXPECT_NE(std::string::npos, Log().find(std::string("no element \"") + name + "\" under \"root\"; that trophy"))
            << name;
}

// Names of the room's document damaged as an edit would, the room opened from the main menu: a
// tier's misspelt number ("trophy_drink_500" as "trophy_drink_5000"), not taken for another tier,
// and a picture given twice (the drink's disabled one again, at the corner), the first shown.
// Each is named once with its file, element and text as the room goes, the run's only warning;
// the shelves show as ever, each picture at its place.
TEST_F(TrophyRoomTest, ANameTheRoomDoesNotKnowIsNamedOnceAsTheRoomGoes) {
    const std::string dis = "<trophy_drink_dis image=\"trophies/trophy_drink_dis\" pos=\"150,220\"";
    const struct {
        const char* what;
        std::string from;
        std::string to;
        std::vector<std::string> line;
    } rows[] = {
        {"a tier's misspelt number", "<trophy_drink_500 ", "<trophy_drink_5000 ",
         {"Warning: config/trophies/trophies.xml: root/trophy_drink_5000 <trophy_drink_5000 "
          "image=\"trophies/trophy_drink_500\" pos=\"150,220\"",
          ": no element <trophy_drink_5000> in <root>; it is left out"}},
        {"a picture given twice", dis,
         dis + " bbox=\"-48,-48;48,-48;48,48;-48,48\" layer=\"10\" panel_pos=\"150,304\" label=\"trophy_drink_100\"/>\n"
               "  <trophy_drink_dis image=\"trophies/trophy_drink_dis\" pos=\"1,1\"",
         {"Warning: config/trophies/trophies.xml: root/trophy_drink_dis[1] is given more than once; the first counts, "
          "not root/trophy_drink_dis[2] <trophy_drink_dis image=\"trophies/trophy_drink_dis\" pos=\"1,1\""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string assets = UseOwnAssets({});
        std::string room = qztest::ReadFile(assets + "/config/trophies/trophies.xml");
        const size_t at = room.find(row.from);
        ASSERT_NE(at, std::string::npos);
        room.replace(at, row.from.size(), row.to);
        WriteOwnAsset(assets, "config/trophies/trophies.xml", room);
        Probe probe;
        std::string shelves;
        OC50::TVec2 drink(-1.0f, -1.0f);
        AddStep(probe, [] { StoreTrophies({}); });
        AddOpenRoom(probe);
        AddStep(probe, [&shelves, &drink] {
            shelves = Shelves();
            if (const TTrophyRoomItem* item = Item(0))
                drink = item->GetPosition();
        });
        AddCloseRoom(probe);
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(ShelvesWith({}), shelves);
        EXPECT_EQ(OC50::TVec2(150.0f, 220.0f), drink);
        const std::string log = Log();
        const std::vector<std::string> warnings = LogProblemsNaming(log, {"Warning"});
        ASSERT_EQ(1u, warnings.size()) << log;
        for (const std::string& text : row.line)
            EXPECT_NE(std::string::npos, warnings[0].find(text)) << text << "\n" << log;
    }
}

// A damaged copy of the shipped room: the panels' text at 256 points laid no line in their 170 by
// 56 boxes; at 0 it drew nothing. The size is held to the box's height and to a size that draws
// a glyph: named once with its file, element and text, the run's only warning, and every panel's
// title is laid out at the held size while the room goes on.
TEST_F(TrophyRoomTest, APanelTextSizeThatShowsNothingIsHeldToItsBoxAndNamedOnce) {
    const struct {
        const char* size;
        int used;
    } rows[] = {{"256", 56}, {"0", 6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        const std::string assets = UseOwnAssets({});
        std::string room = qztest::ReadFile(assets + "/config/trophies/trophies.xml");
        const std::string style = "<text font=\"fonts/bold.mvec\" size=\"18\" w=\"170\" h=\"56\"";
        const size_t at = room.find(style);
        ASSERT_NE(at, std::string::npos);
        room.replace(at, style.size(),
                     std::string("<text font=\"fonts/bold.mvec\" size=\"") + row.size + "\" w=\"170\" h=\"56\"");
        WriteOwnAsset(assets, "config/trophies/trophies.xml", room);
        Probe probe;
        std::vector<int> sizes;
        std::string shelves;
        size_t laidOut = 0;
        AddStep(probe, [] { StoreTrophies({}); });
        AddOpenRoom(probe);
        AddStep(probe, [&] {
            shelves = Shelves();
            for (const auto& item : Room()->GetItems())
                if (const OC50::TTextSpritePtr& text = item->GetText(); text && text->GetTextGraphic()) {
                    sizes.push_back(text->GetTextGraphic()->GetFontSize());
                    laidOut += text->GetTextGraphic()->GetLines().empty() ? 0 : 1;
                }
        });
        AddCloseRoom(probe);
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(ShelvesWith({}), shelves) << "the room goes on";
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(std::vector<int>(sizes.size(), row.used), sizes);
        EXPECT_EQ(sizes.size(), laidOut);
        const std::string log = Log();
        const std::vector<std::string> warnings = LogProblemsNaming(log, {"Warning"});
        ASSERT_EQ(1u, warnings.size()) << log;
        EXPECT_NE(std::string::npos,
                  warnings[0].find(std::string("Warning: config/trophies/trophies.xml: root/text \"size\" is \"") +
                                   row.size + "\"; " + std::to_string(row.used) + " is used (6..56)"))
            << log;
    }
}

// Odd elements and fade speeds of the room's document, and documents without the room's
// shared elements: nothing fails; positions that are no number read 0, a layer at the int32
// ends is held to the data layers (-100000..100000), a plain image or none leaves the picture empty; a negative speed never shows the
// panel, an endless one (1e30, 1e39: held to a million, named) shows it at once, one that is no
// number reads 0.
TEST_F(TrophyRoomTest, OddDocumentsLeaveItemsOutOrReadSafeValues) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "config/trophies/trophies.xml",
                  "<?xml version=\"1.0\"?>\n<root>\n"
                  "  <panel image_panel=\"trophies/panel\" layer=\"20\" alpha_speed=\"1\"/>\n"
                  "  <text font=\"fonts/bold.mvec\" size=\"18\" w=\"170\" h=\"56\" pos=\"0,0\"/>\n"
                  "  <trophy_drink_dis image=\"trophies/trophy_drink_dis\" pos=\"nan,x\" bbox=\"-50,-50;50,-50;0,50\" "
                  "panel_pos=\"1e39,-1e39\" label=\"%1%\"/>\n"
                  "  <trophy_juice_dis image=\"trophies/trophy_juice_dis\" pos=\"300,300\" layer=\"2147483647\" "
                  "bbox=\"-50,-50;50,-50;0,50\" label=\"no_such_label\"/>\n"
                  "  <trophy_customer_dis image=\"trophies/wall\" pos=\"500,300\" bbox=\"-50,-50;50,-50;0,50\"/>\n"
                  "  <trophy_monkey_dis pos=\"700,300\" layer=\"-2147483648\" bbox=\"-50,-50;50,-50;0,50\"/>\n"
                  "</root>\n");
    Probe probe;
    AddRoomWithoutTrophiesOnClock(probe);
    std::vector<std::string> seen;
    AddStep(probe, [&] {
        for (const auto& item : Room()->GetItems())
            seen.push_back(Shown(item.get()) + " at " + Num(item->GetPosition().x) + "," + Num(item->GetPosition().y) +
                           " layer " + std::to_string(item->GetSprite()->GetLayer()));
    });
    // Each speed: the items rebuilt, the pointer three frames on the drink picture, then three
    // frames away. The panel's alpha after the three 16 ms frames shows the speed read (0.5/s
    // reaches 0.024); a speed past the cap still shows it whole.
    for (const char* speed : {"-1", "1e30", "1e39", "nan", "", "0.5"}) {
        AddStep(probe, [speed] {
            TiXmlElement* panel = TResourceManager::GetInstance()
                                      ->GetXmlDocument("config/trophies/trophies.xml")
                                      ->RootElement()
                                      ->FirstChildElement("panel");
            panel->SetAttribute("alpha_speed", speed);
            Room()->ClearItems();
            Room()->CreateItems();
            SendMouseMove(0, 0);
            Tick();
        });
        AddTicks(probe, 2);
        AddStep(probe, [&seen, speed] {
            seen.push_back(std::string("speed '") + speed + "' fades in to " + Num(Item(0)->GetAlpha()) + ": hovered " +
                           (Item(0)->GetAlpha() > 0.0f ? "shown" : "hidden"));
            SendMouseMove(900, 700);
            Tick();
        });
        AddTicks(probe, 2);
        AddStep(probe, [&seen] {
            const float alpha = Item(0)->GetAlpha();
            seen.back() += std::string(", left ") + (alpha >= 0.0f && alpha <= 1.0f ? "in range" : "out of range");
        });
    }
    // Without "text", without "panel", without the document's root: no items, one line each.
    for (const char* gone : {"text", "panel", "root"}) {
        AddStep(probe, [&seen, gone] {
            TiXmlDocument* document = TResourceManager::GetInstance()->GetXmlDocument("config/trophies/trophies.xml");
            TiXmlElement* root = document->RootElement();
            // Edited by hand, as no reload would: the readings forget what they met of it first.
            OC50::TDataReading::ForgetDocument(static_cast<OC50::TXmlDocument*>(document));
            if (std::string(gone) == "root")
                document->RemoveChild(root);
            else
                root->RemoveChild(root->FirstChildElement(gone));
            Room()->ClearItems();
            Room()->CreateItems();
            seen.push_back(std::string("no ") + gone + ": " + std::to_string(Room()->GetItems().size()) + " items");
        });
        AddWait(probe, 2);
    }
    AddCloseRoom(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "trophy_drink_dis at 0,0 layer 0",
                  "trophy_juice_dis at 300,300 layer 100000",
                  "none at 500,300 layer 0",
                  "none at 700,300 layer -100000",
                  "speed '-1' fades in to 0: hovered hidden, left in range",
                  "speed '1e30' fades in to 1: hovered shown, left in range",
                  "speed '1e39' fades in to 1: hovered shown, left in range",
                  "speed 'nan' fades in to 0: hovered hidden, left in range",
                  "speed '' fades in to 0: hovered hidden, left in range",
                  "speed '0.5' fades in to 0.024: hovered shown, left in range",
                  "no text: 0 items",
                  "no panel: 0 items",
                  "no root: 0 items",
              }),
              seen);
    const std::string log = Log();
    for (const char* line : {"has no element \"text\" under \"root\"; the trophy room shows no trophies",
                             "has no element \"panel\" under \"root\"; the trophy room shows no trophies",
                             "is not loaded or has no element \"root\"; the trophy room shows no trophies"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    EXPECT_EQ(std::string::npos, log.find("Lua Error")) << log;
}

// The sample room with trophies 0, 1 and 18 earned, the drink picture hovered for 1 s on a
// clock the test moves, as OpenGL draws it (no ship or gull is out yet).
TEST_F(TrophyRoomTest, TheSampleRoomMatchesItsReviewedImage) {
    Probe probe;
    probe.realDisplay = true;
    probe.afterInit = [] { TGlobals::GetInstance()->GetRandom().Seed(20261215u); };
    AddStep(probe, [] { StoreTrophies({{0, "1"}, {1, "1"}, {18, "1"}}); });
    probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
    AddRoomClock(probe);
    AddOpenRoom(probe);
    // The click's sparkles are over before the picture is taken.
    probe.steps.push_back([] {
        Tick();
        TClickSparkles* sparkles = TClickSparkles::Get();
        return !sparkles || sparkles->GetEffectCount() == 0;
    });
    AddStep(probe, [] {
        SendMouseMove(150, 220);
        Tick();
    });
    AddTicks(probe, 62);
    FrameCapture capture;
    qztest::Image frame;
    std::string shown;
    AddStep(probe, [&] {
        shown = Shelves() + ", drink alpha " + Num(Item(0)->GetAlpha());
        OC50::TWindowManager::Instance()->Invalidate();
        capture.Start();
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    AddCloseRoom(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(ShelvesWith({{0, "drink_500"}, {8, "world01"}}) + ", drink alpha 1", shown);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(frame, QZ_GOLDEN_DIR, "trophy_room"));
    const std::string log = Log();
    for (const char* line : {"ERROR", "Warning: ", "not found", "Lua Error"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

} // namespace trophyroomtest
