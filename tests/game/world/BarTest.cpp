// The bar in a running level session built from the level's store words: the counter with its
// drink places, the bar blender and the drink plates as the station holder builds and drives
// them; the queue of plates handed to the blender one at a time; the drinks moving along the
// places (the last one pushed off when all are full, held back while the waiter is about to
// empty one); the hover and the locks that reach only the places; the bartender's looks,
// pauses and actions; and the store words and files the bar must survive.
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/BarFixture.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/items/TItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bartest {

using OC50::TVec2;
using qzgametest::BarFixture;
using qzgametest::ShownPointers;

constexpr int32_t kDrink1 = 0x200, kDrink2 = 0x400, kDrink3 = 0x600, kDrink4 = 0x800;

// The blender on the counter, at (600,500), with the seconds of each drink.
std::string BarBlenderFile(const std::string& times = "time_blend01='1' time_blend02='3' time_blend03='2' "
                                                      "time_blend04='2'") {
    return "<root><lvl1 position='600,500' layer='500' control_pnt='character_start' " + times +
           "><graphics holder_layer='0'><blender type='sprite'/></graphics></lvl1>"
           "<lvl2 position='600,500' layer='500' control_pnt='character_start'/></root>";
}

// Place k at x 400 + 50 (k - 1), y 700, fetched from "places"; its drink 30 px above it.
std::string BarCounterFile() {
    std::string text = "<root><lvl1 position='500,720' layer='690'><graphics holder_layer='0'>"
                       "<counter type='sprite'/></graphics></lvl1>";
    for (int k = 1; k <= 4; ++k)
        text += "<tray0" + std::to_string(k) + "_lvl1 position='" + std::to_string(400 + 50 * (k - 1)) +
                ",700' layer='700' bbox='-10,-10;10,-10;10,10;-10,10' control_pnt='places'><graphics holder_layer='0'>"
                "<place type='sprite_hl'/></graphics><item position='0,-30' scale='0.5,0.5' layer='3'/>"
                "<pointers><p1/><p2/><p3/></pointers></tray0" +
                std::to_string(k) + "_lvl1>";
    return text + "</root>";
}

// Plate n at x 400 + 50 (n - 1), y 650, used where the waiter stands.
std::string PlateFile(int n) {
    return "<root><plate_lvl1 position='" + std::to_string(400 + 50 * (n - 1)) +
           ",650' layer='650' bbox='-10,-10;10,-10;10,10;-10,10' control_pnt='character_start'>"
           "<graphics holder_layer='0'><plate type='sprite_hl'/></graphics><pointers><p1/><p2/><p3/></pointers>"
           "</plate_lvl1></root>";
}

constexpr const char* kBartenderFile =
    "<root position='500,480' layer='480' time_stand_range='1,2' num_stand_animations='3'/>";

class BarTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        Add("config/world01/o_barblender.xml", BarBlenderFile());
        Add("config/world01/o_barcounter.xml", BarCounterFile());
        for (int n = 1; n <= 4; ++n)
            Add("config/world01/o_drinkplate0" + std::to_string(n) + ".xml", PlateFile(n));
        Add("config/c_bartender.xml", kBartenderFile);
        ReadBarFiles();
        WatchWarnings({"Warning: TStation", "Warning: TBar", "Warning: TItemTray"});
    }

    TBarBlender& Blender() { return *Find<TBarBlender>(kBarBlender); }
    TDrinkPlate& Plate(int32_t kind) { return *Find<TDrinkPlate>(kind); }
    TItemTray& Place(int32_t index) { return *Counter().GetPlace(index); }
    // Each place: its drink ("-" none), "r" while reserved, "q<n>" with n tasks queued.
    std::string Places() {
        std::string text;
        for (int32_t j = 0; j < Counter().GetPlaceCount(); ++j) {
            TItemTray& place = Place(j);
            text += (j ? " " : "") + (place.GetItem() ? std::to_string(place.GetItem()->GetType()) : std::string("-")) +
                    (place.IsReserved() ? "r" : "") +
                    (place.GetTaskCount() ? "q" + std::to_string(place.GetTaskCount()) : std::string());
        }
        return text;
    }
    // The blender's state and, while blending, the tenths of a second left.
    std::string BlenderText() {
        std::string text = std::to_string(Blender().GetState());
        if (Blender().IsBusy())
            text += ":" + std::to_string(std::lround(Blender().GetTimeLeft() * 10.0f));
        return text;
    }
    std::string Queue() {
        std::string text;
        for (TDrinkPlate* plate : Counter().GetQueue())
            text += (text.empty() ? "" : " ") + std::to_string(plate->GetType());
        return text;
    }
};

TEST_F(BarTest, TheStoreWordsBuildTheBarWithinTheCountersRoom) {
    struct Case {
        const char* name;
        const char* words;
        const char* bar;  // plates; places
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"two plates, two places", "drinks_amount='2' drink_places_amount='2'", "16 17; 400,700 450,700", {}},
        {"9 drinks: four plates", "drinks_amount='9' drink_places_amount='1'", "16 17 18 19; 400,700",
         {"Warning: TStationHolder: \"drinks_amount\" 9 is outside 0 to 4; 4 are built"}},
        {"no place", "drinks_amount='1' drink_places_amount='0'", "16; ", {}},
        {"-2 places", "drink_places_amount='-2'", "; ",
         {"Warning: TStationHolder: \"drink_places_amount\" -2 is outside 0 to 4; 0 are built"}},
        {"7 places: four", "drink_places_amount='7'", "; 400,700 450,700 500,700 550,700",
         {"Warning: TStationHolder: \"drink_places_amount\" 7 is outside 0 to 4; 4 are built"}},
        {"bar blender 0: no look", "bar_blender='0' drink_places_amount='1'", "; 400,700",
         {"Warning: TStation: no configuration element for kind 14, level 0, index 0; the station has no graphics"}},
        {"bar blender 99: no look", "bar_blender='99' drink_places_amount='1'", "; 400,700",
         {"Warning: TStation: no configuration element for kind 14, level 99, index 0; the station has no graphics"}},
    };
    for (const Case& c : cases) {
        WatchWarnings({"Warning: TStation", "Warning: TBar", "Warning: TItemTray"});
        StartLevel(c.words);
        std::string bar;
        for (int32_t kind = kDrinkPlate01; kind <= kDrinkPlate04; ++kind)
            if (Find<TDrinkPlate>(kind))
                bar += (bar.empty() ? "" : " ") + std::to_string(kind);
        bar += ";";
        for (int32_t j = 0; j < Counter().GetPlaceCount(); ++j)
            bar += " " + std::to_string(int(Place(j).GetPosition().x)) + "," +
                   std::to_string(int(Place(j).GetPosition().y));
        if (Counter().GetPlaceCount() == 0)
            bar += " ";
        EXPECT_EQ(c.bar, bar) << c.name;
        EXPECT_EQ(c.warnings, m_warnings) << c.name;
        // The blender is listed and the counter's; the counter is held outside the list.
        EXPECT_EQ(&Blender(), Counter().GetBarBlender()) << c.name;
        EXPECT_EQ(nullptr, Find<TObject>(kBarCounter)) << c.name;
    }
    // A drink place stands with its drink at the item's offset, scale and layer offset.
    StartLevel("drink_places_amount='2'");
    Counter().PlaceDrink(kDrink1);
    TItem* drink = Place(0).GetItem();
    EXPECT_EQ(TVec2(400, 670), drink->GetPosition());
    EXPECT_EQ(703, drink->GetLayer());
    EXPECT_EQ(kDrinkPlace, Place(1).GetType());
    EXPECT_EQ(1, Place(1).GetIndex());
}

TEST_F(BarTest, BlendTimesTheFileGivesOrLacks) {
    struct Case {
        const char* name;
        const char* times;
        float drinks[4];
    };
    const Case cases[] = {
        {"all four", "time_blend01='1' time_blend02='3' time_blend03='2' time_blend04='2.5'", {1, 3, 2, 2.5f}},
        {"the third absent, the fourth -1", "time_blend01='1' time_blend02='3' time_blend04='-1'", {1, 3, 0, 0}},
        {"the third -1, no numbers", "time_blend01='nan' time_blend02='x' time_blend03='-1'", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ReplaceFile("config/world01/o_barblender.xml", BarBlenderFile(c.times));
        StartLevel("drinks_amount='3' drink_places_amount='1'");
        for (int32_t drink = 1; drink <= 4; ++drink)
            EXPECT_EQ(c.drinks[drink - 1], Blender().GetBlendTime(drink)) << c.name << ", drink " << drink;
        EXPECT_EQ(0.0f, Blender().GetBlendTime(0)) << c.name;
        EXPECT_EQ(0.0f, Blender().GetBlendTime(5)) << c.name;
        // A drink of no time is ready at the first update.
        if (c.drinks[2] == 0.0f) {
            Plate(kDrinkPlate03).StartTask();
            Step();
            EXPECT_EQ(std::to_string(kDrink3), Places()) << c.name;
            EXPECT_EQ("0", BlenderText()) << c.name;
        }
        EXPECT_TRUE(m_warnings.empty()) << c.name << ": " << m_warnings.front();
    }
}

TEST_F(BarTest, ThreeOrdersOfDrinkTwoAreBlendedInTurnAndTheBartenderIsReadyAfterTheLast) {
    StartLevel("drinks_amount='2' drink_places_amount='4'");
    const int drinks = TTrophyHolder::GetDrinkCounter();
    TDrinkPlate& plate = Plate(kDrinkPlate02);
    EXPECT_EQ(kDrink2, plate.GetProducedItemMask());
    EXPECT_FALSE(plate.CanGiveItem(kDrink2));
    // Three clicks and arrivals at plate 2: each order joins the bar's queue and keeps its
    // pointer over the plate.
    Events().clear();
    for (int i = 0; i < 3; ++i) {
        plate.Enqueue();
        plate.StartTask();
    }
    EXPECT_EQ("17 17 17", Queue());
    EXPECT_EQ(3, plate.GetTaskCount());
    EXPECT_EQ(3, ShownPointers(plate));
    std::vector<std::string> visit = {"17/0:0", "17/0:1", "17/0:2", "17/0:0", "17/0:3"};
    std::vector<std::string> visits;
    for (int i = 0; i < 3; ++i)
        visits.insert(visits.end(), visit.begin(), visit.end());
    EXPECT_EQ(visits, Events());
    EXPECT_EQ(TBartender::kStanding, Bartender().GetAction());
    m_sounds.clear();
    Events().clear();
    // The first update hands the first order to the blender: drink 2 for 3 s, the bartender blends.
    Step();
    EXPECT_EQ("17 17", Queue());
    EXPECT_EQ("2:29", BlenderText());
    EXPECT_EQ(&plate, Blender().GetOrder());
    EXPECT_EQ(TBartender::kBlendingFirst + 1, Bartender().GetAction());
    EXPECT_TRUE(Blender().GetProgressBack()->IsVisible());
    EXPECT_EQ((std::vector<std::string>{"14/0:1", "14/0:2"}), Events());
    std::vector<std::string> seen;
    for (int drink = 1; drink <= 3; ++drink) {
        const int frames = FramesUntil([this, drink] {
            int on = 0;
            for (int32_t j = 0; j < Counter().GetPlaceCount(); ++j)
                on += Place(j).GetItem() ? 1 : 0;
            return on == drink;
        });
        EXPECT_GE(frames, drink == 1 ? 29 : 30) << drink;
        EXPECT_LE(frames, drink == 1 ? 30 : 31) << drink;
        seen.push_back(Places() + " | blender " + BlenderText() + ", plate " + std::to_string(plate.GetTaskCount()) +
                       "/" + std::to_string(ShownPointers(plate)) + ", bartender " +
                       std::to_string(Bartender().GetAction()));
    }
    EXPECT_EQ((std::vector<std::string>{"1024 - - - | blender 0, plate 2/2, bartender 3",
                                        "1024 1024 - - | blender 0, plate 1/1, bartender 3",
                                        "1024 1024 1024 - | blender 0, plate 0/0, bartender 1"}),
              seen);
    EXPECT_EQ("bar_blender_work.ogg bar_blender_ready.ogg bar_blender_work.ogg bar_blender_ready.ogg "
              "bar_blender_work.ogg bar_blender_ready.ogg",
              Sounds());
    EXPECT_EQ(drinks + 3, TTrophyHolder::GetDrinkCounter());
    EXPECT_FALSE(Blender().GetProgressBack()->IsVisible());
    // Without a ready animation in this tree the gesture ends at once and a pause starts.
    Step();
    EXPECT_EQ(TBartender::kStanding, Bartender().GetAction());
    EXPECT_GE(Bartender().GetStandTimer(), 0.9f);
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(BarTest, FullPlacesPushTheLastDrinkOffAndAPlaceTheWaiterIsAboutToEmptyHoldsTheDrinkBack) {
    StartLevel("waiter_tray_capacity='2' drinks_amount='4' drink_places_amount='4'");
    for (int32_t drink : {kDrink1, kDrink2, kDrink3, kDrink4})
        Counter().PlaceDrink(drink);
    EXPECT_EQ("2048 1536 1024 512", Places());
    // All full, none reserved: a finished drink 4 enters place 0 and drink 1 on place 3 goes.
    EXPECT_TRUE(Counter().CanPlaceDrink());
    Plate(kDrinkPlate04).StartTask();
    FramesUntil([this] { return !Blender().IsBusy() && Counter().IsQueueEmpty(); });
    EXPECT_EQ("2048 2048 1536 1024", Places());
    // The waiter is sent to place 1 (2 s away): drink 1 (1 s) waits in the blender, at 0 s,
    // until she has the drink there.
    Place(1).OnClick();
    EXPECT_EQ("2048 2048rq1 1536 1024", Places());
    EXPECT_FALSE(Counter().CanPlaceDrink());
    Plate(kDrinkPlate01).StartTask();
    EXPECT_GT(FramesUntil([this] { return Blender().IsBusy() && Blender().GetTimeLeft() == 0.0f; }), 0);
    EXPECT_EQ("2048 2048rq1 1536 1024", Places());
    EXPECT_EQ("1:0", BlenderText());
    // In the frame she takes drink 4 the waiting drink lands.
    FramesUntil([this] { return !Place(1).IsReserved(); });
    EXPECT_EQ("2048,0", Tray());
    EXPECT_EQ("512 2048 1536 1024", Places());
    EXPECT_EQ("0", BlenderText());
    // The last place reserved holds nothing back: its drink goes, and so does her visit there
    // (she is on her way to the bin first).
    Stations().GetTrashBin()->OnClick();
    Place(3).OnClick();
    EXPECT_EQ("512 2048 1536 1024rq1", Places());
    EXPECT_TRUE(Counter().CanPlaceDrink());
    Plate(kDrinkPlate01).StartTask();
    FramesUntil([this] { return !Blender().IsBusy() && Counter().IsQueueEmpty(); });
    EXPECT_EQ("512 512 2048 1536", Places());
    for (const TStation* queued : Characters().GetStationQueue())
        EXPECT_NE(static_cast<const TStation*>(&Place(3)), queued);
    EXPECT_NE(static_cast<TStation*>(&Place(3)), Waiter().GetTarget());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(BarTest, WithoutDrinkPlacesAFinishedDrinkWaitsInTheBarBlender) {
    StartLevel("drinks_amount='1'");
    const int drinks = TTrophyHolder::GetDrinkCounter();
    EXPECT_EQ(0, Counter().GetPlaceCount());
    EXPECT_FALSE(Counter().CanPlaceDrink());
    Plate(kDrinkPlate01).StartTask();
    Step(30);
    EXPECT_EQ("1:0", BlenderText());
    EXPECT_EQ(1, Plate(kDrinkPlate01).GetTaskCount());
    EXPECT_EQ(TBartender::kBlendingFirst, Bartender().GetAction());
    // Put there directly, a drink goes nowhere and counts nothing.
    Counter().PlaceDrink(kDrink1);
    EXPECT_EQ(drinks, TTrophyHolder::GetDrinkCounter());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(BarTest, OnlyTheDrinkPlacesAreHoveredClickedLockedAndSearched) {
    StartLevel("waiter_tray_capacity='1' drinks_amount='1' drink_places_amount='2'");
    struct Case {
        const char* name;
        TVec2 point;
        const char* seen;  // the holder's answer, the hovered place, which places glow
    };
    const Case cases[] = {
        {"the bar blender is never hit", TVec2(600, 500), "none"},
        {"the counter itself is never hit", TVec2(500, 720), "none"},
        {"place 1", TVec2(450, 700), "counter 1 lit1"},
        {"place 0", TVec2(400, 700), "counter 0 lit0"},
    };
    for (const Case& c : cases) {
        const bool hovered = Stations().UpdateHover(c.point);
        std::string seen = !hovered ? "none"
                           : Stations().GetHoveredStation() == &Counter() ? "counter"
                                                                          : "other";
        if (TItemTray* place = Counter().GetHoveredPlace())
            seen += " " + std::to_string(place->GetIndex());
        for (int32_t j = 0; j < 2; ++j)
            if (Place(j).GetGraphics()->IsHighlighted())
                seen += " lit" + std::to_string(j);
        EXPECT_EQ(c.seen, seen) << c.name;
        EXPECT_FALSE(Blender().GetGraphics()->IsHighlighted()) << c.name;
    }
    // A click on place 1 reserves it and sends the waiter there.
    EXPECT_TRUE(Stations().OnClick(TVec2(450, 700)));
    EXPECT_EQ("- -rq1", Places());
    // Locks: a place by kind and index, the counter by its kind, everything.
    Stations().LockStation(kDrinkPlace, 1);
    EXPECT_FALSE(Stations().UpdateHover(TVec2(450, 700)));
    EXPECT_TRUE(Stations().UpdateHover(TVec2(400, 700)));
    Stations().UnlockStation(kDrinkPlace, -1);
    Stations().LockStation(kBarCounter, 0);
    EXPECT_TRUE(Counter().IsLocked());
    EXPECT_TRUE(Stations().UpdateHover(TVec2(450, 700))) << "the places keep their own locks";
    Stations().LockAll();
    EXPECT_TRUE(Place(0).IsLocked() && Place(1).IsLocked() && Blender().IsLocked() &&
                Plate(kDrinkPlate01).IsLocked());
    Place(0).OnClick();
    Plate(kDrinkPlate01).OnClick();
    EXPECT_EQ("- -rq1", Places());
    EXPECT_EQ(0, Plate(kDrinkPlate01).GetTaskCount());
    Stations().UnlockAll();
    EXPECT_FALSE(Counter().IsLocked() || Place(0).IsLocked() || Place(1).IsLocked() || Blender().IsLocked());
    // A place with a drink answers the hints' search; the plates and the blender never do.
    Counter().PlaceDrink(kDrink2);
    EXPECT_TRUE(Stations().FindStation(kDrinkPlace, 0, kDrink2));
    EXPECT_TRUE(Stations().FindStation(TStationHolder::kAnyKind, -1, kDrink2));
    EXPECT_FALSE(Stations().FindStation(kDrinkPlace, 1, kDrink2));
    EXPECT_FALSE(Stations().FindStation(kDrinkPlate01, -1, kDrink1));
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

// Places 20 px apart, each with a drink whose area (24 by 24, from the item file) reaches over
// the neighbouring place: of the places under the pointer, the one standing nearest it lights
// and takes the click, whichever comes first in the counter's order.
class BarCloseTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        Add("config/world01/o_barblender.xml", BarBlenderFile());
        std::string counter = "<root><lvl1 position='500,720' layer='690'/>";
        for (int k = 1; k <= 3; ++k)
            counter += "<tray0" + std::to_string(k) + "_lvl1 position='" + std::to_string(400 + 20 * (k - 1)) +
                       ",700' layer='700' bbox='-8,-8;8,-8;8,8;-8,8' control_pnt='places'><graphics holder_layer='0'>"
                       "<place type='sprite_hl'/></graphics><item position='0,0' scale='1,1' layer='1'/></tray0" +
                       std::to_string(k) + "_lvl1>";
        Add("config/world01/o_barcounter.xml", counter + "</root>");
        Add("config/c_bartender.xml", kBartenderFile);
        ReadBarFiles();
    }
};

TEST_F(BarCloseTest, WhereDrinksReachOverTheNeighboursTheNearestPlaceWins) {
    StartLevel("waiter_tray_capacity='3' drink_places_amount='3'");
    TBarCounter& counter = Counter();
    ASSERT_EQ(3, counter.GetPlaceCount());
    counter.PlaceDrink(kDrink3);
    counter.PlaceDrink(kDrink2);
    counter.PlaceDrink(kDrink1);
    struct Case {
        float x;
        int32_t place;  // the one that lights and takes the click, -1 none
    };
    // Place k stands at 400 + 20k; its drink covers 24 px around it.
    const Case cases[] = {{400, 0}, {409, 0}, {411, 1}, {420, 1}, {429, 1}, {431, 2}, {451, 2}, {453, -1}};
    for (const Case& c : cases) {
        Stations().UpdateHover(TVec2(c.x, 700));
        TItemTray* hovered = counter.GetHoveredPlace();
        EXPECT_EQ(c.place, hovered ? hovered->GetIndex() : -1) << c.x;
        for (int32_t j = 0; j < 3; ++j) {
            TItemTray& place = *counter.GetPlace(j);
            EXPECT_EQ(j == c.place, place.GetGraphics()->IsHighlighted()) << c.x << ", place " << j;
        }
    }
    // The click at 411 goes to place 1 (drink 2), not to place 0 listed before it.
    EXPECT_TRUE(Stations().OnClick(TVec2(411, 700)));
    EXPECT_FALSE(counter.GetPlace(0)->IsReserved());
    EXPECT_TRUE(counter.GetPlace(1)->IsReserved());
    EXPECT_EQ(kDrink2, counter.GetPlace(1)->GetItem()->GetType());
}

TEST_F(BarTest, APlateOrderedAHundredTimesIsServedAHundredTimes) {
    ReplaceFile("config/world01/o_barblender.xml", BarBlenderFile(""));
    StartLevel("drinks_amount='1' drink_places_amount='4'");
    const int drinks = TTrophyHolder::GetDrinkCounter();
    TDrinkPlate& plate = Plate(kDrinkPlate01);
    for (int i = 0; i < 100; ++i)
        Counter().AddOrder(&plate);
    EXPECT_EQ(100, plate.GetTaskCount());
    EXPECT_EQ(3, ShownPointers(plate));
    // Drinks of no time: one a frame (a drinks trophy won on the way holds the game a few frames).
    const int frames = FramesUntil([this] { return Counter().IsQueueEmpty() && !Blender().IsBusy(); }, 200);
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 110);
    EXPECT_EQ(drinks + 100, TTrophyHolder::GetDrinkCounter());
    EXPECT_EQ(0, plate.GetTaskCount());
    EXPECT_EQ(0, ShownPointers(plate));
    EXPECT_EQ("512 512 512 512", Places());
    EXPECT_EQ(TBartender::kReady, Bartender().GetAction());
    // No plate at all ends the blender's work at once.
    Blender().SetOrder(nullptr);
    EXPECT_EQ("0", BlenderText());
    Counter().AddOrder(nullptr);
    EXPECT_TRUE(Counter().IsQueueEmpty());
}

TEST_F(BarTest, TheBartenderWearsTheOtherHerosLooksAndStandsInPauses) {
    struct Case {
        int hero;
        const char* waiter;
        const char* bartender;
    };
    const Case heroes[] = {{0, "characters/mirra/", "characters/ned/"}, {1, "characters/ned/", "characters/mirra/"}};
    for (const Case& c : heroes) {
        Prefs().SetInt("main_character_number", c.hero, -1, false);
        StartLevel("");
        EXPECT_EQ(c.waiter, std::string(Waiter().GetFolder().CStr())) << c.hero;
        EXPECT_EQ(c.bartender, std::string(Bartender().GetFolder().CStr())) << c.hero;
    }
    Prefs().SetInt("main_character_number", 0, -1, false);
    StartLevel("");
    EXPECT_EQ(1, Bartender().GetType());
    EXPECT_EQ(TVec2(500, 480), Bartender().GetPosition());
    EXPECT_EQ(480, Bartender().GetRootSprite()->GetLayer());
    EXPECT_EQ(TBartender::kStanding, Bartender().GetAction());
    std::vector<int32_t> indexes;
    for (int i = 0; i < 12; ++i) {
        Bartender().SetState(TBartender::kStanding);
        indexes.push_back(Bartender().GetStandIndex());
        EXPECT_GE(Bartender().GetStandTimer(), 1.0f);
        EXPECT_LT(Bartender().GetStandTimer(), 2.0f);
    }
    for (int32_t index : indexes) {
        EXPECT_GE(index, 1);
        EXPECT_LE(index, 3);
    }
    // The blender's actions: a drink, the same drink again, another drink, ready, a drink during
    // the ready gesture.
    std::string actions;
    for (int32_t action : {2, 2, 4, 1, 5}) {
        Bartender().SetState(action);
        actions += std::to_string(Bartender().GetAction()) + " ";
    }
    EXPECT_EQ("2 2 4 1 5 ", actions);
    // Blending lasts until the blender sets another action; the pause timer stands still.
    const float timer = Bartender().GetStandTimer();
    Step(20);
    EXPECT_EQ(5, Bartender().GetAction());
    EXPECT_EQ(timer, Bartender().GetStandTimer());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(BarTest, BartenderFilesItMustSurvive) {
    struct Case {
        const char* name;
        const char* file;
        float lower;
        float upper;
        int32_t count;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"no stand animation", "<root time_stand_range='1,2' num_stand_animations='0'/>", 1, 2, 1,
         {"Warning: config/c_bartender.xml: root \"num_stand_animations\" is \"0\"; 1 is used (1..16)"}},
        {"a reversed range", "<root time_stand_range='3,1' num_stand_animations='2'/>", 1, 3, 2, {}},
        {"no root", "<nothing/>", 0, 0, 1,
         {"Warning: TBartender: config/c_bartender.xml has no \"root\" element; the bartender stands at 0,0"}},
    };
    for (const Case& c : cases) {
        ReplaceFile("config/c_bartender.xml", c.file);
        WatchWarnings({"Warning: TBartender", "Warning: config/c_bartender.xml"});
        StartLevel("");
        // The animations play in turn, so ten stands show every one of them.
        int32_t highest = 0;
        for (int i = 0; i < 10; ++i) {
            Bartender().SetState(TBartender::kStanding);
            EXPECT_GE(Bartender().GetStandTimer(), c.lower) << c.name;
            EXPECT_LE(Bartender().GetStandTimer(), c.upper) << c.name;
            EXPECT_GE(Bartender().GetStandIndex(), 1) << c.name;
            highest = std::max(highest, Bartender().GetStandIndex());
        }
        EXPECT_EQ(c.count, highest) << c.name;
        // The pauses run down and start again without an animation to play.
        Step(50);
        EXPECT_EQ(TBartender::kStanding, Bartender().GetAction()) << c.name;
        EXPECT_EQ(c.warnings, m_warnings) << c.name;
    }
}

TEST_F(BarTest, MissingLooksAreNamedOnceAndTheBarStillWorks) {
    ReplaceFile("config/world01/o_barblender.xml",
                "<root><lvl1 position='600,500' layer='500'><graphics holder_layer='0'/></lvl1></root>");
    ReplaceFile("config/world01/o_drinkplate01.xml",
                "<root><plate_lvl1 position='400,650' bbox='-10,-10;10,-10;10,10;-10,10' control_pnt='character_start'>"
                "<graphics holder_layer='0'/></plate_lvl1></root>");
    StartLevel("drinks_amount='1' drink_places_amount='1'");
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TBarBlender has no graphics element \"blender\"; it shows nothing there",
                  "Warning: TStation: kind 16 has no graphics element \"plate\"; it does not open under the pointer"}),
              m_warnings);
    m_warnings.clear();
    // Hovered, ordered, blended and placed without them, naming nothing again.
    EXPECT_TRUE(Stations().UpdateHover(TVec2(400, 650)));
    EXPECT_FALSE(Stations().UpdateHover(TVec2(10, 10)));
    Plate(kDrinkPlate01).StartTask();
    FramesUntil([this] { return Place(0).GetItem() != nullptr; }, 50);
    EXPECT_EQ(std::to_string(kDrink1), Places());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

} // namespace bartest
