// The ice stations in a running level session: the state machine from an empty station through
// a drink put in, cooled and fetched iced; what a visit does in each state (a drink in, the iced
// drink out, both with a full tray, nothing while the door moves or the drink cools); the drink
// chosen for ice; the small and the finished item; and the store words and files the stations
// must survive. The door has no animation in this tree, so each of its moves ends in a frame.
#include "game/core/data/game_tables.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/BarFixture.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/stations/TTrashBin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace icestationtest {

using OC50::TVec2;
using qzgametest::BarFixture;

constexpr int32_t kDrink1 = 0x200, kDrink2 = 0x400, kWater = 0x3, kIce = 0x80000;

constexpr const char* kIceLook = "<graphics holder_layer='0'><station_open type='sprite_hl'/>"
                                 "<station_work type='sprite_hl' visible='0'/><progress type='sprite' visible='0'/>"
                                 "</graphics>";

// Box i (from 0) at x 600 + 60 i, used where the waiter stands.
std::string IceBox(int index, const std::string& work, const std::string& look) {
    const std::string name = "lvl1_0" + std::to_string(index + 1);
    return "<" + name + " position='" + std::to_string(600 + 60 * index) + ",650' layer='650' " + work +
           " bbox='-20,-20;20,-20;20,20;-20,20' control_pnt='character_start'>" + look +
           "<item position='0,-20' scale='0.5,0.5' layer='3'/><small_item position='0,-10' scale='0.25,0.25' "
           "layer='2'/><pointers><p1/><p2/><p3/></pointers></" +
           name + ">";
}

std::string IceFile(int count, const std::string& work = "time_work='2'", const std::string& look = kIceLook) {
    std::string text = "<root>";
    for (int i = 0; i < count; ++i)
        text += IceBox(i, work, look);
    return text + "</root>";
}

class IceStationTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        Add("config/world01/o_ice_st01.xml", IceFile(1));
        Add("config/world01/o_ice_st02.xml", IceFile(2));
        ReadBarFiles();
        WatchWarnings({"Warning: TStation", "Warning: TIceSt"});
    }

    TIceSt& Ice(int32_t index = 0) { return *Find<TIceSt>(kIceBox, index); }
    // The station made ready with the drink iced: put in on a visit and cooled.
    void ReadyWith(int32_t drink) {
        ASSERT_TRUE(Waiter().TakeItem(drink));
        Ice().StartTask();
        ASSERT_GT(FramesUntil([this] { return Ice().GetState() == TIceSt::kReady; }, 100), 0);
    }
    static std::string StateName(int32_t state) {
        static const char* const names[] = {"closed", "opening", "closing", "working", "ready", "not loaded"};
        return state >= 0 && state <= 5 ? names[state] : "?";
    }
    // The states the station passes through over the frames, until it stands `state` or the
    // frames run out.
    std::string StatesUntil(int32_t state, int limit = 100) {
        std::string text = StateName(Ice().GetState());
        int32_t last = Ice().GetState();
        for (int i = 0; i < limit && last != state; ++i) {
            Step();
            if (Ice().GetState() != last) {
                last = Ice().GetState();
                text += ">" + StateName(last);
            }
        }
        return text;
    }
};

TEST_F(IceStationTest, AFullCycleFromAnEmptyStationThroughADrinkCooledAndFetched) {
    StartLevel("waiter_tray_capacity='2' ice_boxes_amount='1'");
    EXPECT_EQ(TIceSt::kClosed, Ice().GetState());
    EXPECT_EQ(0, Ice().GetProducedItemMask());
    ASSERT_TRUE(Waiter().TakeItem(kDrink1));
    Events().clear();
    // Her visit: the drink goes in and the door opens.
    Ice().StartTask();
    EXPECT_EQ("0,0", Tray());
    EXPECT_EQ(kDrink1, Ice().GetDrinkKind());
    EXPECT_EQ((std::vector<std::string>{"23/0:1", "23/0:2", "23/0:3"}), Events());
    m_sounds.clear();
    EXPECT_EQ("opening>closing>working", StatesUntil(TIceSt::kWorking));
    // Working: the small picture of the drink with ice, at its offset, scale and layer.
    TItem* small = Ice().GetSmallItem();
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(kDrink1 | kIce, small->GetType());
    EXPECT_EQ(TVec2(600, 640), small->GetPosition());
    EXPECT_EQ(652, small->GetLayer());
    EXPECT_TRUE(small->GetSprite()->IsVisible());
    EXPECT_EQ(nullptr, Ice().GetFinishedItem());
    EXPECT_EQ("fridge_work.ogg", Sounds());
    EXPECT_TRUE(Ice().GetGraphics()->FindElement(OC50::TString("progress"))->GetSprite()->IsVisible());
    // The work runs the file's 2 s; then the door opens on the iced drink.
    const int frames = FramesUntil([this] { return Ice().GetState() != TIceSt::kWorking; });
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(TIceSt::kOpening, Ice().GetState());
    ASSERT_NE(nullptr, Ice().GetFinishedItem());
    EXPECT_FALSE(Ice().GetFinishedItem()->GetSprite()->IsVisible()) << "hidden until the door is open";
    EXPECT_EQ(kDrink1 | kIce, Ice().GetProducedItemMask());
    EXPECT_TRUE(Ice().CanGiveItem(kDrink1 | kIce));
    EXPECT_FALSE(Ice().CanGiveItem(kDrink1));
    EXPECT_EQ("opening>ready", StatesUntil(TIceSt::kReady));
    EXPECT_EQ(nullptr, Ice().GetSmallItem());
    EXPECT_TRUE(Ice().GetFinishedItem()->GetSprite()->IsVisible());
    EXPECT_EQ(TVec2(600, 630), Ice().GetFinishedItem()->GetPosition());
    EXPECT_EQ(653, Ice().GetFinishedItem()->GetLayer());
    EXPECT_FALSE(Ice().GetGraphics()->FindElement(OC50::TString("progress"))->GetSprite()->IsVisible());
    EXPECT_EQ("fridge_work.ogg fridge_ready.ogg", Sounds());
    EXPECT_TRUE(Stations().FindStation(kIceBox, 0, kDrink1 | kIce));
    EXPECT_TRUE(Stations().FindStation(TStationHolder::kAnyKind, -1, kDrink1 | kIce));
    // A tray with a free slot and a plain drink: only the iced drink comes out; the door closes
    // on nothing and the station stands closed and empty.
    ASSERT_TRUE(Waiter().TakeItem(kDrink2));
    Ice().StartTask();
    EXPECT_EQ("1024,524800", Tray());
    EXPECT_EQ(nullptr, Ice().GetFinishedItem());
    EXPECT_EQ(0, Ice().GetDrinkKind());
    EXPECT_EQ("closing>closed", StatesUntil(TIceSt::kClosed));
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(IceStationTest, WhatAVisitDoesAtAReadyStation) {
    struct Case {
        const char* name;
        std::vector<int32_t> tray;  // taken before the visit, beside the ready drink 1
        const char* after;           // her tray, then the state the station ends in
        bool signal;
    };
    const Case cases[] = {
        {"full tray with one plain drink: swapped, the new drink cools", {kWater, kDrink2}, "3,524800 working", false},
        {"free slot and a plain drink: only the iced one out", {kDrink2}, "1024,524800 closed", false},
        {"full tray, nothing to swap: the signal, the drink stays", {kWater, kWater}, "3,3 ready", true},
    };
    for (const Case& c : cases) {
        StartLevel("waiter_tray_capacity='2' ice_boxes_amount='1'");
        ReadyWith(kDrink1);
        for (int32_t kind : c.tray)
            ASSERT_TRUE(Waiter().TakeItem(kind)) << c.name;
        Ice().StartTask();
        int32_t settled = TIceSt::kWorking;
        if (c.signal)
            settled = TIceSt::kReady;
        else if (Ice().GetDrinkKind() == 0)
            settled = TIceSt::kClosed;
        StatesUntil(settled, 50);
        EXPECT_EQ(c.after, Tray() + " " + StateName(Ice().GetState())) << c.name;
        const auto* bin = dynamic_cast<TTrashBin*>(Stations().GetTrashBin());
        EXPECT_EQ(c.signal, bin->GetBlinkDirection() != 0 || Waiter().GetSignalDirection() != 0.0f) << c.name;
        if (c.signal) {
            EXPECT_EQ(kDrink1 | kIce, Ice().GetProducedItemMask()) << c.name;
        }
        if (settled == TIceSt::kWorking) {
            EXPECT_EQ(kDrink2 | kIce, Ice().GetSmallItem()->GetType()) << c.name;
        }
    }
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(IceStationTest, TheDrinkAGuestOrderedWithIceGoesInFirst) {
    StartLevel("waiter_tray_capacity='3' ice_boxes_amount='1'");
    for (int32_t kind : {kWater, kDrink1, kDrink2})
        ASSERT_TRUE(Waiter().TakeItem(kind));
    m_session->GetOrdersHolder()->AddOrder(kDrink2 | kIce);
    Ice().StartTask();
    EXPECT_EQ(kDrink2, Ice().GetDrinkKind());
    EXPECT_EQ("3,512,0", Tray());
    // Without such an order the first drink that can take ice goes in; water never does.
    StartLevel("waiter_tray_capacity='3' ice_boxes_amount='1'");
    for (int32_t kind : {kWater, kDrink1 | kIce, kDrink2})
        ASSERT_TRUE(Waiter().TakeItem(kind));
    Ice().StartTask();
    EXPECT_EQ(kDrink2, Ice().GetDrinkKind());
    // Nothing that can take ice: the closed station stays closed and the visit finishes.
    StartLevel("waiter_tray_capacity='3' ice_boxes_amount='1'");
    ASSERT_TRUE(Waiter().TakeItem(kWater));
    Events().clear();
    Ice().StartTask();
    EXPECT_EQ(TIceSt::kClosed, Ice().GetState());
    EXPECT_EQ((std::vector<std::string>{"23/0:1", "23/0:2", "23/0:3"}), Events());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(IceStationTest, AVisitWhileTheDoorMovesOrTheDrinkCoolsTakesTheTaskAndNothingElse) {
    StartLevel("waiter_tray_capacity='3' ice_boxes_amount='1'");
    ASSERT_TRUE(Waiter().TakeItem(kDrink1));
    ASSERT_TRUE(Waiter().TakeItem(kDrink2));
    Ice().StartTask();
    for (int32_t state : {int32_t(TIceSt::kOpening), int32_t(TIceSt::kWorking)}) {
        StatesUntil(state);
        ASSERT_EQ(state, Ice().GetState());
        Events().clear();
        Ice().Enqueue();
        Ice().StartTask();
        EXPECT_EQ((std::vector<std::string>{"23/0:0", "23/0:1", "23/0:2"}), Events()) << StateName(state);
        EXPECT_EQ("1024,0,0", Tray()) << StateName(state);
    }
    // Closing with no drink in (the iced drink fetched with room to spare): a visit puts one in,
    // and the work starts once the door has shut.
    StatesUntil(TIceSt::kReady);
    Ice().StartTask();
    EXPECT_EQ(TIceSt::kClosing, Ice().GetState());
    EXPECT_EQ(0, Ice().GetDrinkKind()) << "her tray had room: the drink 2 stayed on it";
    Ice().StartTask();
    EXPECT_EQ(kDrink2, Ice().GetDrinkKind());
    EXPECT_EQ("524800,0,0", Tray());
    EXPECT_EQ("closing>working", StatesUntil(TIceSt::kWorking));
    EXPECT_EQ(kDrink2 | kIce, Ice().GetSmallItem()->GetType());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(IceStationTest, StoreWordsAndFilesTheStationsMustSurvive) {
    struct Case {
        const char* name;
        const char* words;
        const char* work;     // the working time attribute
        int stations;         // built
        int workFrames;       // frames from working to opening; -1 not tried
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"two boxes, in the file of two", "ice_boxes_amount='2'", "time_work='2'", 2, 20, {}},
        {"5 boxes: two", "ice_boxes_amount='5'", "time_work='2'", 2, -1,
         {"Warning: TStationHolder: \"ice_boxes_amount\" 5 is outside 0 to 2; 2 are built"}},
        {"ice_box 99: no look, still works", "ice_boxes_amount='1' ice_box='99'", "time_work='2'", 1, 1,
         {"Warning: TStation: no configuration element for kind 23, level 99, index 0; the station has no graphics"}},
        {"time_work 0: done at once", "ice_boxes_amount='1'", "time_work='0'", 1, 1, {}},
        {"time_work -1: done at once", "ice_boxes_amount='1'", "time_work='-1'", 1, 1, {}},
        {"time_work nan: done at once", "ice_boxes_amount='1'", "time_work='nan'", 1, 1, {}},
    };
    for (const Case& c : cases) {
        ReplaceFile("config/world01/o_ice_st01.xml", IceFile(1, c.work));
        ReplaceFile("config/world01/o_ice_st02.xml", IceFile(2, c.work));
        WatchWarnings({"Warning: TStation", "Warning: TIceSt"});
        StartLevel("waiter_tray_capacity='2' " + std::string(c.words));
        int built = 0;
        for (int32_t index = 0; index < 3; ++index)
            built += Find<TIceSt>(kIceBox, index) ? 1 : 0;
        EXPECT_EQ(c.stations, built) << c.name;
        if (c.stations == 2) {
            EXPECT_EQ(TVec2(660, 650), Ice(1).GetPosition()) << c.name;
        }
        if (c.workFrames >= 0) {
            ASSERT_TRUE(Waiter().TakeItem(kDrink1));
            Ice().StartTask();
            StatesUntil(TIceSt::kWorking);
            const int frames = FramesUntil([this] { return Ice().GetState() != TIceSt::kWorking; });
            EXPECT_GE(frames, c.workFrames) << c.name;
            EXPECT_LE(frames, c.workFrames + 1) << c.name;
            StatesUntil(TIceSt::kReady);
            EXPECT_EQ(kDrink1 | kIce, Ice().GetProducedItemMask()) << c.name;
        }
        EXPECT_EQ(c.warnings, m_warnings) << c.name;
    }
}

TEST_F(IceStationTest, MissingElementsOfTheLookAreNamedOnceAndTheDoorCountsAsShut) {
    ReplaceFile("config/world01/o_ice_st01.xml",
                IceFile(1, "time_work='1'", "<graphics holder_layer='0'><fx_item type='sprite'/></graphics>"));
    StartLevel("waiter_tray_capacity='2' ice_boxes_amount='1'");
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TIceSt: ice station 1 has no graphics element \"station_open\"; it shows nothing there",
                  "Warning: TIceSt: ice station 1 has no graphics element \"station_work\"; it shows nothing there",
                  "Warning: TIceSt: ice station 1 has no graphics element \"progress\"; it shows nothing there"}),
              m_warnings);
    m_warnings.clear();
    // The hover, a whole cycle and the fetch work without them, and name nothing again.
    EXPECT_TRUE(Stations().UpdateHover(TVec2(600, 650)));
    EXPECT_FALSE(Stations().UpdateHover(TVec2(10, 10)));
    ReadyWith(kDrink1);
    Ice().StartTask();
    EXPECT_EQ("524800,0", Tray());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

} // namespace icestationtest
