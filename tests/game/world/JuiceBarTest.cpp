// The juice bar in a running level session built from the level's store words: the engine, its
// blenders and its juice places as the station holder builds and drives them; the blend times;
// a place's item, hover, reservation and visit; the first idle blender taking one fruit an
// arrival; a ready juice waiting while no place can take it; the juices moving along the places
// with the waiter's pick-ups (and her walk) following them; the icons; and the store words and
// files the bar must survive.
#include "core/foundation/log.h"
#include "game/DrawnSprites.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/data/game_tables.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/BarFixture.h"
#include "game/world/stations/TBlender.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTrashBin.h"
#include "game/world/characters/TWaiter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace juicebartest {

using OC50::TVec2;
using qzgametest::BarFixture;

// The engine and the bin are used from where the waiter stands; the places from "places", 200 px
// away, so that she walks to them for two seconds.

// Place k stands at x 400 + 50 (k - 1) and, with n places, at y 600 + n; its juice 30 px above
// it, outside its own polygon.
std::string PlaceElement(int k, const std::string& positions, const std::string& item) {
    return "<tray0" + std::to_string(k) + "_lvl1 layer='600' bbox='-10,-10;10,-10;10,10;-10,10' control_pnt='places' " +
           positions + "><graphics holder_layer='0'><place type='sprite_hl'/></graphics>" + item +
           "<pointers><p1/><p2/><p3/></pointers></tray0" + std::to_string(k) + "_lvl1>";
}

std::string PlacePositions(int k) {
    std::string text;
    for (int n = k; n <= 4; ++n)
        text += "position0" + std::to_string(n) + "='" + std::to_string(400 + 50 * (k - 1)) + "," +
                std::to_string(600 + n) + "' ";
    return text;
}

constexpr const char* kPlaceItem = "<item position='0,-30' scale='0.5,0.5' layer='3'/>";
constexpr const char* kIcons =
    "<icons><graphics holder_layer='0' position='500,540'><icon_lvl1 type='sprite'/><icon_lvl2 type='sprite'/>"
    "</graphics></icons>";

std::string EngineFile(const std::string& times = "time_blend_fruit01='2' time_blend_fruit02='3'",
                       const std::string& icons = kIcons) {
    std::string text = "<root><lvl0 position='500,500'/><lvl1 position='500,500' layer='500' "
                       "bbox='-40,-40;40,-40;40,40;-40,40' control_pnt='character_start' " +
                       times +
                       "><graphics holder_layer='0'><station type='sprite_hl'/></graphics>"
                       "<pointers><p1/><p2/><p3/></pointers></lvl1>" +
                       icons;
    for (int k = 1; k <= 4; ++k)
        text += PlaceElement(k, PlacePositions(k), kPlaceItem);
    return text + "</root>";
}

constexpr const char* kLids = "<graphics holder_layer='0'><blender_open_red type='animated_sprite_hl'/>"
                              "<blender_open_yellow type='animated_sprite_hl' visible='0'/>"
                              "<blender_work_red type='animated_sprite_hl' visible='0'/>"
                              "<blender_work_yellow type='animated_sprite_hl' visible='0'/></graphics>";

// Blender b stands at x 400 + 40 (b - 1) and, with n blenders, at y 450 + n.
std::string BlenderFile(int b, const std::string& look = kLids) {
    std::string text = "<root>";
    for (int level = 1; level <= 2; ++level) {
        text += "<lvl" + std::to_string(level) + " layer='450'";
        for (int n = 1; n <= 3; ++n)
            text += " position0" + std::to_string(n) + "='" + std::to_string(400 + 40 * (b - 1)) + "," +
                    std::to_string(450 + n) + "'";
        text += ">" + look + "</lvl" + std::to_string(level) + ">";
    }
    return text + "</root>";
}

class JuiceBarTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        Add("config/world01/o_blenderengine.xml", EngineFile());
        for (int b = 1; b <= 3; ++b)
            Add("config/world01/o_blender0" + std::to_string(b) + ".xml", BlenderFile(b));
        ReadBarFiles();
        WatchWarnings({"Warning: TStation:", "Warning: TBlender", "Warning: TItemTray"});
    }

    TBlenderEngine& Engine() { return *Stations().GetBlenderEngine(); }
    TItemTray& Place(int32_t index) { return *Engine().GetPlace(index); }
    TBlender& Blender(int32_t index) { return *Engine().GetBlender(index); }
    // Each place: its juice ("-" none), "r" while reserved, "q<n>" with n tasks, "p<n>" with n
    // pointers shown.
    std::string Places() {
        std::string text;
        for (int32_t j = 0; j < Engine().GetPlaceCount(); ++j) {
            TItemTray& place = Place(j);
            const int shown = qzgametest::ShownPointers(place);
            text += (j ? " " : "") + (place.GetItem() ? std::to_string(place.GetItem()->GetType()) : std::string("-")) +
                    (place.IsReserved() ? "r" : "") +
                    (place.GetTaskCount() ? "q" + std::to_string(place.GetTaskCount()) : std::string()) +
                    (shown ? "p" + std::to_string(shown) : std::string());
        }
        return text;
    }
    // Each blender: its state, and while blending the tenths of a second left.
    std::string Blenders() {
        std::string text;
        for (int32_t i = 0; i < Engine().GetBlenderCount(); ++i) {
            TBlender& blender = Blender(i);
            text += (i ? " " : "") + std::to_string(blender.GetState());
            if (blender.GetState() == TBlender::kBlendingFirst || blender.GetState() == TBlender::kBlendingSecond)
                text += ":" + std::to_string(std::lround(blender.GetTimeLeft() * 10.0f));
        }
        return text;
    }
    // The waiter's queue, then her target, as place numbers ("e" the engine).
    std::string Queue() {
        const auto name = [this](const TStation* station) -> std::string {
            if (!station)
                return "none";
            for (int32_t j = 0; j < Engine().GetPlaceCount(); ++j)
                if (station == &Place(j))
                    return std::to_string(j);
            return station == &Engine() ? "e" : "?";
        };
        std::string text;
        for (const TStation* station : Characters().GetStationQueue())
            text += name(station) + " ";
        return text + "-> " + name(Waiter().GetTarget());
    }
    // The player's running count of juices.
    static int JuiceCount() { return TTrophyHolder::GetJuiceCounter(); }
};

TEST_F(JuiceBarTest, TheStoreWordsBuildTheBarHeldToTheTablesRoomAndPlaceItsParts) {
    struct Case {
        const char* name;
        const char* words;
        const char* bar;  // "spot", or the blenders' and the places' positions
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"two blenders, two places", "blenders_amount='2' juice_places_amount='2'",
         "blenders 400,452 440,452; places 400,602 450,602", {}},
        {"7 blenders, 9 places: three and four", "blenders_amount='7' juice_places_amount='9'",
         "blenders 400,453 440,453 480,453; places 400,604 450,604 500,604 550,604", {}},
        {"one blender, no place", "blenders_amount='1'", "blenders 400,451; places", {}},
        {"-1 blenders: the spot", "blenders_amount='-1' juice_places_amount='2'", "spot", {}},
        {"blender 0: no look", "blender='0' blenders_amount='1' juice_places_amount='1'", "blenders 0,0; places 400,601",
         {"Warning: TStation: no configuration element for kind 11, level 0, index 0; the station has no graphics"}},
        {"blender 99: no look", "blender='99' blenders_amount='1' juice_places_amount='1'",
         "blenders 0,0; places 400,601",
         {"Warning: TStation: no configuration element for kind 11, level 99, index 0; the station has no graphics"}},
    };
    for (const Case& c : cases) {
        StartLevel(c.words);
        std::string bar;
        if (TBlenderEngine* engine = Stations().GetBlenderEngine()) {
            bar = "blenders";
            for (int32_t i = 0; i < engine->GetBlenderCount(); ++i)
                bar += " " + std::to_string(int(Blender(i).GetPosition().x)) + "," +
                       std::to_string(int(Blender(i).GetPosition().y));
            bar += "; places";
            for (int32_t j = 0; j < engine->GetPlaceCount(); ++j)
                bar += " " + std::to_string(int(Place(j).GetPosition().x)) + "," +
                       std::to_string(int(Place(j).GetPosition().y));
            EXPECT_EQ(nullptr, Find<TObject>(kBlenderEngine)) << c.name << ": the engine is held outside the list";
        } else if (auto* spot = Find<TInteriorObject>(kBlenderEngine); spot && spot->GetLevel() == 0) {
            bar = "spot";
        }
        EXPECT_EQ(c.bar, bar) << c.name;
        EXPECT_EQ(c.warnings, m_warnings) << c.name;
    }
    // A place stands with its juice at the item's offset, scale and layer offset.
    StartLevel("blenders_amount='1' juice_places_amount='2'");
    Place(1).SetItem(TItem::kJuice1);
    TItem* juice = Place(1).GetItem();
    EXPECT_EQ(TVec2(450, 572), juice->GetPosition());
    EXPECT_EQ(603, juice->GetLayer());
    EXPECT_FLOAT_EQ(0.5f, juice->GetSprite()->GetDrawSpec().matrix[0].x);
}

TEST_F(JuiceBarTest, TheHolderNamesTheWordsBeyondTheTablesRoom) {
    std::vector<std::string> lines;
    OC50::SetLogObserver([&lines](const OC50::TString& line) {
        if (std::string(line.CStr()).rfind("Warning: TStationHolder", 0) == 0)
            lines.emplace_back(line.CStr());
    });
    StartLevel("blenders_amount='7' juice_places_amount='9'");
    StartLevel("blenders_amount='3' juice_places_amount='-2'");
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TStationHolder: \"blenders_amount\" 7 is outside 0 to 3; 3 are built",
                  "Warning: TStationHolder: \"juice_places_amount\" 9 is outside 0 to 4; 4 are built",
                  "Warning: TStationHolder: \"juice_places_amount\" -2 is outside 0 to 4; 0 are built"}),
              lines);
    EXPECT_EQ(0, Engine().GetPlaceCount());
}

TEST_F(JuiceBarTest, BlendTimesTheFileGivesOrLacks) {
    struct Case {
        const char* name;
        const char* times;
        float fruit1;
        float fruit2;
        int frames;  // from the arrival until the juice lies on place 0
    };
    const Case cases[] = {
        {"2 and 3 seconds", "time_blend_fruit01='2' time_blend_fruit02='3'", 2.0f, 3.0f, 21},
        {"absent: ready at once", "time_blend_fruit02='3'", 0.0f, 3.0f, 2},
        {"-3: ready at once", "time_blend_fruit01='-3'", 0.0f, 0.0f, 2},
        {"nan: ready at once", "time_blend_fruit01='nan' time_blend_fruit02='nan'", 0.0f, 0.0f, 2},
    };
    for (const Case& c : cases) {
        ReplaceFile("config/world01/o_blenderengine.xml", EngineFile(c.times));
        StartLevel("waiter_tray_capacity='2' blenders_amount='1' juice_places_amount='1'");
        EXPECT_EQ(c.fruit1, Engine().GetBlendTime(TItem::kFruit1)) << c.name;
        EXPECT_EQ(c.fruit2, Engine().GetBlendTime(TItem::kFruit2)) << c.name;
        EXPECT_EQ(0.0f, Engine().GetBlendTime(TItem::kCoconut)) << c.name;
        ASSERT_TRUE(Waiter().TakeItem(TItem::kFruit1));
        const int juices = JuiceCount();
        m_sounds.clear();
        Engine().StartTask();
        EXPECT_EQ("1", Blenders()) << c.name << ": the lid first";
        EXPECT_EQ(c.frames, FramesUntil([this] { return Place(0).GetItem() != nullptr; }, 100)) << c.name;
        EXPECT_EQ("128", Places()) << c.name;
        EXPECT_EQ("0", Blenders()) << c.name;
        EXPECT_EQ(juices + 1, JuiceCount()) << c.name;
        EXPECT_EQ("fruit_blender_work.ogg fruit_blender_ready.ogg", Sounds()) << c.name;
        EXPECT_TRUE(m_warnings.empty()) << c.name << ": " << m_warnings.front();
    }
}

TEST_F(JuiceBarTest, APlaceShowsItsItemAndIsHoveredClickedAndVisitedThroughIt) {
    StartLevel("waiter_tray_capacity='1' blenders_amount='1' juice_places_amount='2'");
    TItemTray& place = Place(1);
    // Nothing on an empty place stays nothing.
    place.SetItem(0);
    EXPECT_EQ(nullptr, place.GetItem());
    EXPECT_EQ(0, place.GetProducedItemMask());
    // A second juice replaces the first.
    place.SetItem(TItem::kJuice1);
    const uint64_t first = place.GetItem()->GetSerial();
    place.SetItem(TItem::kJuice2);
    EXPECT_NE(first, place.GetItem()->GetSerial());
    EXPECT_EQ(TItem::kJuice2, place.GetProducedItemMask());
    EXPECT_TRUE(place.CanGiveItem(TItem::kJuice2));
    EXPECT_FALSE(place.CanGiveItem(TItem::kJuice1));
    EXPECT_TRUE(Stations().FindStation(kJuicePlace, 1, TItem::kJuice2));
    EXPECT_TRUE(Stations().FindStation(TStationHolder::kAnyKind, -1, TItem::kJuice2));
    EXPECT_FALSE(Stations().FindStation(kJuicePlace, 0, TItem::kJuice2));
    const auto lit = [&place] { return qzgametest::OverlayOf(*place.GetItem()->GetSprite())->IsVisible(); };

    struct Case {
        const char* name;
        TVec2 point;
        bool locked;
        const char* seen;  // hovered place, place lit, juice lit
    };
    const Case cases[] = {
        {"on the place: the juice lights with it", TVec2(450, 602), false, "1 place juice"},
        {"on the juice, outside the place's polygon", TVec2(450, 572), false, "1 place juice"},
        {"beside both", TVec2(450, 620), false, "none"},
        {"locked, on the place", TVec2(450, 602), true, "none"},
        {"locked, on the juice", TVec2(450, 572), true, "none"},
    };
    for (const Case& c : cases) {
        // Lit first, so that going dark shows.
        Stations().UnlockStation(kJuicePlace, -1);
        Stations().UpdateHover(TVec2(450, 602));
        if (c.locked)
            Stations().LockStation(kJuicePlace, 1);
        const bool hovered = Stations().UpdateHover(c.point);
        std::string seen = Engine().GetHoveredPlace() == &place ? "1" : Engine().GetHoveredPlace() ? "?" : "none";
        if (place.GetGraphics()->IsHighlighted())
            seen += " place";
        if (lit())
            seen += " juice";
        EXPECT_EQ(c.seen, seen) << c.name;
        EXPECT_EQ(hovered, Stations().GetHoveredStation() == &Engine()) << c.name;
        EXPECT_EQ(std::string(c.seen) != "none", hovered) << c.name;
    }
    Stations().UnlockAll();
    // A click on the juice reserves its place and sends the waiter, who walks there.
    EXPECT_TRUE(Stations().OnClick(TVec2(450, 572)));
    EXPECT_EQ("- 256rq1p1", Places());
    EXPECT_FALSE(Engine().CanPlaceJuice()) << "a place is reserved";
    // Her tray is full: the juice stays, the bin pulses, the place is free again.
    ASSERT_TRUE(Waiter().TakeItem(item::kSoda));
    EXPECT_GT(FramesUntil([this] { return !Place(1).IsReserved(); }), 10);
    EXPECT_EQ("- 256", Places());
    EXPECT_NE(0, dynamic_cast<TTrashBin*>(Stations().GetTrashBin())->GetBlinkDirection());
    // With room she takes it, whatever its kind.
    Waiter().ClearTray();
    place.SetItem(INT32_MAX);
    place.OnClick();
    FramesUntil([this] { return !Place(1).IsReserved(); });
    EXPECT_EQ(std::to_string(INT32_MAX), Tray());
    EXPECT_EQ("- -", Places());
    // A click on an empty place reserves it; the visit takes nothing and frees it.
    Waiter().ClearTray();
    Events().clear();
    Place(0).OnClick();
    EXPECT_EQ("-rq1p1 -", Places());
    FramesUntil([this] { return !Place(0).IsReserved(); });
    EXPECT_EQ("- -", Places());
    EXPECT_EQ("0", Tray());
    EXPECT_EQ((std::vector<std::string>{"12/0:0", "12/0:1", "12/0:2", "12/0:3"}), Events());
    // Locked, a place takes no click.
    Stations().LockAll();
    Place(0).OnClick();
    EXPECT_EQ("- -", Places());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(JuiceBarTest, TheFirstIdleBlenderTakesOneFruitAnArrivalAndTheJuiceWaitsForAFreePlace) {
    StartLevel("waiter_tray_capacity='3' blenders_amount='3' juice_places_amount='2'");
    const int juices = JuiceCount();
    // Blenders 1 and 3 busy, 2 empty: the fruit goes into blender 2.
    ASSERT_TRUE(Waiter().TakeItem(TItem::kFruit1));
    ASSERT_TRUE(Waiter().TakeItem(TItem::kFruit2));
    ASSERT_TRUE(Waiter().TakeItem(TItem::kFruit1));
    Blender(0).SetState(TBlender::kFilled);
    Blender(2).SetState(TBlender::kFilled);
    Engine().StartTask();
    EXPECT_EQ("1 1 1", Blenders());
    EXPECT_EQ(TItem::kFruit1, Blender(1).GetFruit());
    EXPECT_EQ("32,16,0", Tray());
    // All busy: she keeps her fruits.
    Engine().StartTask();
    EXPECT_EQ("32,16,0", Tray());
    Blender(0).SetState(TBlender::kEmpty);
    Blender(2).SetState(TBlender::kEmpty);
    Step();
    EXPECT_EQ("0 2:20 0", Blenders());

    // Two clicks on the engine with two fruits: one fruit each arrival, an ordered juice's first.
    m_session->GetOrdersHolder()->AddOrder(TItem::kJuice1);
    Events().clear();
    Stations().OnClick(TVec2(500, 500));
    Stations().OnClick(TVec2(500, 500));
    EXPECT_EQ(2, Engine().GetTaskCount());
    Step();
    EXPECT_EQ("32,0,0", Tray());
    EXPECT_EQ(TItem::kFruit1, Blender(0).GetFruit());
    Step();
    EXPECT_EQ("0,0,0", Tray());
    EXPECT_EQ(TItem::kFruit2, Blender(2).GetFruit());
    // The engine is queued, taken and started, never finished.
    EXPECT_EQ((std::vector<std::string>{"10/0:0", "10/0:0", "10/0:1", "10/0:2", "10/0:1", "10/0:2"}), Events());

    // Three juices for two places: the last waits in its blender at 0 s until the waiter has
    // taken one, and lands in the frame that frees the place.
    EXPECT_GT(FramesUntil([this] { return Blenders() == "0 0 3:0"; }), 0);
    EXPECT_EQ("128 128", Places()) << "the two juices of fruit 1";
    Step(5);
    EXPECT_EQ("0 0 3:0", Blenders());
    Place(1).OnClick();
    const int frames = FramesUntil([this] { return !Place(1).IsReserved(); });
    EXPECT_GT(frames, 10) << "her walk there";
    EXPECT_EQ("256 128", Places()) << "the juice of place 0 moved to the freed place 1";
    EXPECT_EQ("0 0 0", Blenders());
    EXPECT_EQ("128,0,0", Tray());
    EXPECT_EQ(juices + 3, JuiceCount());

    // A reserved place holds a ready juice back although another place is empty.
    // (She is held where she stands until then.)
    Place(0).SetItem(0);
    ASSERT_TRUE(Waiter().TakeItem(TItem::kFruit1));
    Place(1).OnClick();
    Characters().SetPaused(true);
    Engine().StartTask();
    EXPECT_GT(FramesUntil([this] { return Blenders() == "2:0 0 0"; }), 0);
    Step(3);
    EXPECT_EQ("2:0 0 0", Blenders());
    EXPECT_EQ("- 128rq1p1", Places());
    Characters().SetPaused(false);
    EXPECT_EQ(1, FramesUntil([this] { return !Place(1).IsReserved(); }));
    EXPECT_EQ("128 -", Places());
}

TEST_F(JuiceBarTest, JuicesMoveAlongThePlacesAndTheWaitersPickUpsFollowThem) {
    StartLevel("waiter_tray_capacity='3' blenders_amount='1' juice_places_amount='3'");
    Engine().PlaceJuice(TItem::kJuice1);
    Engine().PlaceJuice(TItem::kJuice2);
    EXPECT_EQ("256 128 -", Places()) << "the new juice on place 0, the old one moved along";
    // Two pick-ups at place 0 and one at place 1; she sets off for place 0.
    Place(0).OnClick();
    Place(0).OnClick();
    Place(1).OnClick();
    Step();
    EXPECT_EQ("0 1 -> 0", Queue());
    EXPECT_EQ("256rq2p2 128rq1p1 -", Places());

    struct Shift {
        int32_t juice;
        const char* places;
        const char* queue;
    };
    const Shift shifts[] = {
        // Every pick-up moves with its juice, her walk included.
        {TItem::kJuice1, "128 256rq2p2 128rq1p1", "1 2 -> 1"},
        // All full: the juice on the last place is pushed off and its pick-up dropped.
        {TItem::kJuice2, "256 128 256rq2p2", "2 -> 2"},
    };
    for (const Shift& shift : shifts) {
        Engine().PlaceJuice(shift.juice);
        EXPECT_EQ(shift.places, Places()) << shift.juice;
        EXPECT_EQ(shift.queue, Queue()) << shift.juice;
    }
    // Her two visits take the juice she clicked first, then find nothing and free the place.
    FramesUntil([this] { return Characters().GetStationQueue().empty() && Waiter().IsIdle(); });
    EXPECT_EQ("256 128 -", Places());
    EXPECT_EQ("256,0,0", Tray());
    EXPECT_TRUE(Engine().CanPlaceJuice());

    // A place of one: the new juice replaces the old one; no places: nothing is placed.
    StartLevel("blenders_amount='1' juice_places_amount='1'");
    Engine().PlaceJuice(TItem::kJuice1);
    Engine().PlaceJuice(TItem::kJuice2);
    EXPECT_EQ("256", Places());
    StartLevel("blenders_amount='1'");
    const int juices = JuiceCount();
    Engine().PlaceJuice(TItem::kJuice1);
    EXPECT_FALSE(Engine().CanPlaceJuice());
    EXPECT_EQ(juices, JuiceCount());
}

TEST_F(JuiceBarTest, TheIconShowsTheFruitsTheTreesBear) {
    struct Case {
        const char* words;
        const char* shown;
    };
    const Case cases[] = {
        {"fruits_amount02='1'", "2"},
        {"fruits_amount01='2' fruits_amount02='1'", "2"},
        {"fruits_amount01='2'", "1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        StartLevel(std::string("blenders_amount='1' ") + c.words);
        std::string shown;
        for (const char* name : {"icon_lvl1", "icon_lvl2"})
            if (Engine().GetIcons()->FindElement(OC50::TString(name))->GetSprite()->IsVisible())
                shown += name[8];
        EXPECT_EQ(c.shown, shown) << c.words;
    }
}

TEST_F(JuiceBarTest, LocksReachTheEngineItsBlendersAndItsPlacesByKindAndIndex) {
    StartLevel("blenders_amount='2' juice_places_amount='3'");
    const auto locks = [this] {
        std::string text = Engine().IsLocked() ? "E" : "e";
        for (int32_t i = 0; i < Engine().GetBlenderCount(); ++i)
            text += Blender(i).IsLocked() ? "B" : "b";
        for (int32_t j = 0; j < Engine().GetPlaceCount(); ++j)
            text += Place(j).IsLocked() ? "P" : "p";
        return text;
    };
    Stations().LockAll();
    EXPECT_EQ("EBBPPP", locks());
    Stations().UnlockStation(kJuicePlace, 1);
    EXPECT_EQ("EBBPpP", locks());
    // The places answer for themselves while the engine is locked.
    EXPECT_TRUE(Stations().OnClick(TVec2(450, 603)));
    EXPECT_EQ("- -rq1p1 -", Places());
    EXPECT_FALSE(Stations().OnClick(TVec2(500, 500)));
    EXPECT_EQ(0, Engine().GetTaskCount());
    Stations().UnlockStation(kBlenderEngine, 7);
    EXPECT_EQ("eBBPpP", locks()) << "the engine's index is not compared";
    Stations().UnlockStation(kBlender, 0);
    Stations().UnlockStation(kJuicePlace, -1);
    EXPECT_EQ("ebBppp", locks());
    Stations().LockStation(TStationHolder::kAnyKind, -1);
    EXPECT_EQ("ebBppp", locks()) << "34 is no wildcard here";
    Stations().UnlockAll();
    EXPECT_EQ("ebbppp", locks());
}

TEST_F(JuiceBarTest, MissingLooksAreNamedOnceAndTheBarStillWorks) {
    ReplaceFile("config/world01/o_blenderengine.xml",
                "<root><lvl1 position='500,500' bbox='-40,-40;40,-40;40,40;-40,40' control_pnt='character_start'/>" +
                    PlaceElement(1, "position01='400,601'", "") + PlaceElement(2, "", kPlaceItem) + "</root>");
    ReplaceFile("config/world01/o_blender01.xml",
                BlenderFile(1, "<graphics holder_layer='0'><blender_open_red type='animated_sprite_hl'/></graphics>"));
    StartLevel("waiter_tray_capacity='2' blenders_amount='1' juice_places_amount='3'");
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TBlender: blender 1 has no graphics element \"blender_open_yellow\"; it shows nothing there",
                  "Warning: TBlender: blender 1 has no graphics element \"blender_work_red\"; it shows nothing there",
                  "Warning: TBlender: blender 1 has no graphics element \"blender_work_yellow\"; it shows nothing there",
                  "Warning: TItemTray: juice place 1 has no \"position03\"; it stands at its \"position\"",
                  "Warning: TItemTray: juice place 2 has no \"position03\"; it stands at its \"position\"",
                  "Warning: TStation: no configuration element for kind 12, level 1, index 2; the station has no graphics",
                  "Warning: TBlenderEngine: the engine's file has no \"icons\" graphics; no fruit icon shows"}),
              m_warnings);
    EXPECT_EQ(nullptr, Engine().GetIcons());
    // Without its "item" child a place shows its juice on itself, at full size.
    Place(0).SetItem(TItem::kJuice1);
    EXPECT_EQ(Place(0).GetPosition(), Place(0).GetItem()->GetPosition());
    const OC50::TDrawSpec& juice = Place(0).GetItem()->GetSprite()->GetDrawSpec();
    EXPECT_EQ(TVec2(1, 1), TVec2(juice.matrix[0].x, juice.matrix[1].y));
    Place(0).SetItem(0);
    // The missing lids play nothing: a fruit goes straight to blending.
    ASSERT_TRUE(Waiter().TakeItem(TItem::kFruit2));
    Engine().StartTask();
    Step();
    EXPECT_EQ("3:0", Blenders()) << "no blend times in the file";
    Blender(0).SetHover(true);
    Blender(0).SetHover(false);
    EXPECT_GT(FramesUntil([this] { return Place(0).GetItem() != nullptr; }), 0);
    EXPECT_EQ("256 - -", Places());
}

} // namespace juicebartest
