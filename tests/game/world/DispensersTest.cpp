// The trash bin, the soda and ice-cream stands, the coconut box, the water cooler, the pipe trays
// and the fruit trees in a running level session built from the level's store words: the bin's
// pulse, the tray-full signal that ends a stand's task as "started", the cooler's refill, the
// pipe for the ordered drink first, the trees' slots and their timing, and the store words and
// files they must survive.
#include "core/foundation/log.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/data/game_tables.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/StationEventSession.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TCoconutBox.h"
#include "game/world/stations/TCooler.h"
#include "game/world/stations/TFruit.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/stations/TPipeTray.h"
#include "game/world/stations/TSodaSt.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTrashBin.h"
#include "game/world/stations/TTree.h"
#include "game/world/characters/TWaiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace dispenserstest {

using OC50::TVec2;
using qzgametest::RecordedLevelFixture;

// The 0.5 s of time_cut_coconut sets how long the coconut test has to wait: its coconut reaches
// the tray only after the cutting, so that test steps a whole second before it reads the tray.
constexpr const char* kDispenserWaiter = R"(<root bbox="-20,-80;20,-80;20,0;-20,0" shadow_offset="0,4" shadow_layer="-1"
    speed="100" time_cut_coconut="0.5" time_burn_salute="1" time_stand_range="1,2" num_stand_animations="3">
  <items scale="0.5" blink_max_scale="1" blink_speed="5" pos101="0,-100" pos201="-20,-100" pos202="20,-100"
         pos301="-30,-100" pos302="0,-100" pos303="30,-100"/>
  <clouds pos01="0,-100" pos02="0,-101" pos03="0,-102"/>
</root>)";

// Every station is used from where the waiter stands, so a task starts at the next frame.
constexpr const char* kDispenserPath = R"(<root points_quantity="1"><points>
  <p x="500" y="600"><properties name="character_start"/></p></points></root>)";

// A station's element: its place, hit box and walk point, and the named element of its look.
std::string StationElement(const char* name, const char* position, const char* extra, const char* look) {
    // The name serves as both the opening and the closing tag, and extra goes inside the opening
    // tag, so it may hold attributes only. The hit box is relative to the position: a station at
    // 200,650 is hit at that very point. Passing a look other than the one the station searches
    // for is how a test produces a missing element.
    return std::string("<") + name + " position='" + position + "' layer='600' bbox='-20,-20;20,-20;20,20;-20,20'" +
           " control_pnt='character_start' " + extra + "><graphics holder_layer='0'><" + look +
           " type='sprite'/></graphics></" + name + ">";
}

// The cooler's levels 1 and 2 with their work times; its look has the cooler and both glasses.
std::string CoolerFile(const char* work1, const char* work2) {
    // The two levels differ only in time_work, so a measured refill time tells which level's
    // element was read. The file stops at lvl2, so a store word such as water_st='7' finds no
    // element in it.
    std::string text = "<root>";
    const char* works[] = {work1, work2};
    for (int level = 1; level <= 2; ++level)
        text += "<lvl" + std::to_string(level) +
                " position='600,650' layer='600' bbox='-20,-20;20,-20;20,20;-20,20' control_pnt='character_start'"
                " time_work='" + works[level - 1] + "'><graphics holder_layer='0'><cooler type='sprite'/>"
                "<glass_water type='sprite'/><glass_empty type='sprite'/></graphics></lvl" + std::to_string(level) + ">";
    return text + "</root>";
}

// Builds a tree file with elements for one, two and three slots and for three fruits. The tree's
// appear time and the fruits' ageing time are passed as text, so that a test can also write values
// such as "nan" or "-1".
std::string TreeFile(const char* appear, const char* ageing) {
    std::string text = "<root>";
    for (int slots = 1; slots <= 3; ++slots)
        text += StationElement(("tree_lvl" + std::to_string(slots)).c_str(), "700,300",
                               (std::string("time_fruit_appear='") + appear + "'").c_str(), "crown");
    // The element for level 0 has a position but neither hit box nor graphics. It is the place of
    // a tree that has not been bought, which the level builds as decor.
    text += "<tree_lvl0 position='700,300'/>";
    // Each coordinate encodes where it came from: x is 600 plus the fruit's number, y is the
    // number of slots of the tree. Fruit 3 in a tree of three slots therefore stands at 603,3, and
    // a mixed-up fruit or attribute shows at once in the position.
    for (int k = 1; k <= 3; ++k)
        text += "<fruit_0" + std::to_string(k) + " layer='400' time_ageing='" + ageing + "' position01='" +
                std::to_string(600 + k) + ",1' position02='" + std::to_string(600 + k) + ",2' position03='" +
                std::to_string(600 + k) + ",3'><graphics holder_layer='0'><fruit type='sprite'/>"
                "<aged_fruit type='sprite' visible='0'/></graphics></fruit_0" + std::to_string(k) + ">";
    return text + "</root>";
}

// Gives each test the same set of station files, which a test may replace before it starts its
// level. It also collects the world's warnings in m_warnings, so that a test can demand that there
// are none or name them exactly.
class DispensersTest : public RecordedLevelFixture {
protected:
    // The base fixture is set up first, then the files are added, and only then are they mounted
    // and read. The log observer comes last, so m_warnings holds nothing from this first reading
    // of the configuration.
    void SetUp() override {
        RecordedLevelFixture::SetUp();
        Add("config/c_waiter.xml", kDispenserWaiter);
        Add("config/world01/path.xml", kDispenserPath);
        Add("config/c_customers.xml", "<root/>");
        Add("config/world01/o_item.xml", "<root><lvl1 live_time='100'/></root>");
        Add("config/world01/o_monkeytable01.xml", "<root><lvl1/></root>");
        Add("config/world01/o_monkeytable02.xml", "<root><lvl1/></root>");
        // With a maximum of 1.2 and a speed of 2 a pulse takes 0.2 s, about two frames of 0.1 s.
        // Tests that look for a pulse must read the bin soon after the visit that caused it.
        Add("config/world01/o_trashbin.xml",
            "<root>" + StationElement("lvl1", "100,650", "blink_max_scale='1.2' blink_speed='2'", "station") + "</root>");
        Add("config/world01/o_soda_st.xml", "<root>" + StationElement("lvl1", "200,650", "", "station") + "</root>");
        Add("config/world01/o_ice_cream_st.xml", "<root>" + StationElement("lvl1", "300,650", "", "station") + "</root>");
        // The three trays stand at x 400, 450 and 500. Each file has a lvl0 for the empty spot and
        // a lvl1 for the tray itself, because pipes_amount decides for each tray which of the two
        // is built.
        for (int n = 1; n <= 3; ++n)
            Add("config/world01/o_pipetray0" + std::to_string(n) + ".xml",
                "<root><lvl0 position='" + std::to_string(350 + 50 * n) + ",700'/>" +
                    StationElement("lvl1", (std::to_string(350 + 50 * n) + ",650").c_str(), "", "tray") + "</root>");
        Add("config/world01/o_tree01.xml", TreeFile("4", "5"));
        Add("config/world01/o_tree02.xml", TreeFile("4", "5"));
        Add("config/world01/o_cooler.xml", CoolerFile("2", "1"));
        Add("config/world01/o_coconut_box.xml",
            "<root>" + StationElement("lvl1", "700,650", "", "station") + "</root>");
        Mount();
        ReadConfiguration();
        // The lambda keeps only lines that begin with one of the listed sources: rfind with
        // position 0 can match nowhere but at the start. A warning from another class is dropped
        // here, so the expected counts and lists below speak of these four classes alone.
        OC50::SetLogObserver([this](const OC50::TString& line) {
            const std::string text(line.CStr());
            // The world's own lines; the fixture leaves out the rest of the level's files.
            for (const char* source : {"Warning: TStation", "Warning: TFruit", "Warning: TTree", "Warning: TWaiter"})
                if (text.rfind(source, 0) == 0)
                    m_warnings.push_back(text);
        });
    }
    // The slots of the tree as "-" empty, "g" growing, "r" ripe.
    static std::string Slots(const TTree& tree) {
        // The text has one letter per slot, so its length also gives the slot count: "-rg" is a
        // tree of three slots with the first one empty. GetFruit returns null for an empty slot.
        std::string text;
        for (int32_t slot = 0; slot < tree.GetSlotCount(); ++slot) {
            const TFruit* fruit = tree.GetFruit(slot);
            text += !fruit ? '-' : fruit->IsRipe() ? 'r' : 'g';
        }
        return text;
    }
};

// Checks which objects a level builds from its store words, in which order, and whether each is a
// working station or only decor.
TEST_F(DispensersTest, TheStoreWordsBuildStationsOrTheirSpotsInOrder) {
    struct Case {
        const char* name;
        const char* words;
        const char* objects;  // kind, "d" for decor
    };
    // A pipe tray or a tree that is not bought still appears as decor, while a missing soda or
    // ice-cream stand leaves no entry at all. With pipes_amount='2' the entries 20d and 21d turn
    // into 20 and 21 and 22d stays; with both stands bought, 2 and 3 appear between 0 and 26d.
    const Case cases[] = {
        {"all 0", "", "29d 30d 31d 14 0 26d 5d 6d 27d 10d 20d 21d 22d 28d 23d 25 25"},
        {"pipe trays 2", "pipes_amount='2'", "29d 30d 31d 14 0 26d 5d 6d 27d 10d 20 21 22d 28d 23d 25 25"},
        {"stands and trees", "soda_st='1' ice_cream_st='1' fruits_amount01='2' fruits_amount02='1'",
         "29d 30d 31d 14 0 2 3 26d 5 6 27d 10d 20d 21d 22d 28d 23d 25 25"},
    };
    for (const Case& c : cases) {
        StartLevel(c.words);
        std::string objects;
        // The list is compared as one string, so order, kind and decor mark are all checked
        // together. The cast to TInteriorObject tells decor from a station, since both can have
        // the same kind.
        for (const auto& object : Stations().GetObjects())
            objects += (objects.empty() ? "" : " ") + std::to_string(object->GetType()) +
                       (dynamic_cast<TInteriorObject*>(object.get()) ? "d" : "");
        EXPECT_EQ(c.objects, objects) << c.name;
        // Decor is never under the pointer, and no station of these is hit far away.
        EXPECT_FALSE(Stations().UpdateHover(TVec2(-500, -500))) << c.name;
    }
    // The three station tables follow "furniture" together; a decor element without "bbox" is
    // never under the pointer, even over its place.
    Add("config/world01/o_wall.xml", "<root><lvl1 position='500,300'><graphics holder_layer='0'><w type='sprite'/>"
                                     "</graphics></lvl1></root>");
    // The wall's file is new rather than a replacement for one from SetUp, so the files are
    // mounted and the configuration is read again before the level starts.
    Mount();
    ReadConfiguration();
    StartLevel("furniture='2' wall='1'");
    std::string levels;
    // One word, furniture='2', must give level 2 to all three tables, while the wall takes its
    // level from its own word.
    for (const int32_t kind : {kCoolerTable, kBlendersTable, kIceBoxesTable, kWall})
        levels += std::to_string(Find<TInteriorObject>(kind)->GetLevel()) + " ";
    EXPECT_EQ("2 2 2 1 ", levels);
    TInteriorObject* wall = Find<TInteriorObject>(kWall);
    ASSERT_NE(nullptr, wall->GetGraphics());
    EXPECT_EQ(TVec2(500, 300), wall->GetGraphics()->GetPosition());
    EXPECT_FALSE(wall->HitTest(TVec2(500, 300)));
    EXPECT_FALSE(Stations().UpdateHover(TVec2(500, 300)));
}

// Steps the bin by hand in 0.03 s, finer than a level frame, so that both halves of the pulse can
// be seen.
TEST_F(DispensersTest, TheBinPulsesInHalvesAndABlinkDuringAPulseIsIgnored) {
    struct Case {
        const char* name;
        const char* words;  // the bin's attributes
        std::vector<float> blinksAt;
        // Direction and scale x 1000 after each 0.03 s, from 0.03 s on.
        const char* trace;
    };
    // The way from 1 to 1.2 is 0.2, which at 2 a second takes 0.1 s each way. A second blink at
    // 0.06 s that restarted the pulse would end it only at 0.26 s, so the direction at 0.24 s
    // would not yet be 0. With a maximum of 0.5 the scale of 1 is already past the limit: the
    // first step sets 0.5 and turns to shrinking, and the next one ends the pulse.
    const Case cases[] = {
        {"1.2 at 2 a second: 0.1 s up, 0.1 s down", "blink_max_scale='1.2' blink_speed='2'", {0.0f},
         ""},
        {"a second blink during the pulse", "blink_max_scale='1.2' blink_speed='2'", {0.0f, 0.06f}, ""},
        {"speed 0: no pulse", "blink_max_scale='1.2' blink_speed='0'", {0.0f}, "0 0 0 0 0 0 0 0 0 0 "},
        {"speed -1: no pulse", "blink_max_scale='1.2' blink_speed='-1'", {0.0f}, "0 0 0 0 0 0 0 0 0 0 "},
        {"maximum 0.5: one frame at 0.5, then over", "blink_max_scale='0.5' blink_speed='2'", {0.0f},
         "-500 0 0 0 0 0 0 0 0 0 "},
    };
    for (const Case& c : cases) {
        // The order matters: the file is replaced, the configuration reloaded, and only then the
        // level started, because the bin under test is the one built by StartLevel.
        Add("config/world01/o_trashbin.xml", "<root>" + StationElement("lvl1", "100,650", c.words, "station") + "</root>");
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel("");
        TTrashBin* bin = Find<TTrashBin>(kTrashBin);
        ASSERT_NE(nullptr, bin) << c.name;
        EXPECT_EQ(bin, Stations().GetTrashBin());
        std::string trace;
        std::vector<int> directions;
        float t = 0.0f;
        for (int step = 0; step < 10; ++step) {
            // The time is a running float sum, so the moments are compared with a small tolerance.
            // The blink comes before the update, so a blink at 0 s already moves the scale in the
            // first step.
            for (float at : c.blinksAt)
                if (std::fabs(at - t) < 0.001f)
                    bin->Blink();
            bin->Update(0.03f);
            t += 0.03f;
            directions.push_back(bin->GetBlinkDirection());
            // The sign is the direction and the number the scale in thousandths, so "-500" is
            // shrinking at 0.5. Without a pulse the entry is a plain 0, whatever the scale is.
            trace += (bin->GetBlinkDirection() > 0 ? "+" : bin->GetBlinkDirection() < 0 ? "-" : "") +
                     std::to_string(bin->GetBlinkDirection() ? int(std::lround(bin->GetScale() * 1000)) : 0) + " ";
        }
        // The first two cases are picked by the start of their names and are checked by direction
        // alone, which is why their trace is empty. Renaming them in the table would send them to
        // the trace comparison.
        if (std::string(c.name).rfind("1.2 at 2", 0) == 0 || std::string(c.name).rfind("a second", 0) == 0) {
            // Growing until 0.1 s (between 0.09 and 0.12), shrinking until 0.2 s (between 0.21 and
            // 0.24), then over: one pulse of two halves.
            EXPECT_EQ((std::vector<int>{1, 1, 1, -1, -1, -1, -1, 0, 0, 0}), directions) << c.name;
            EXPECT_FLOAT_EQ(1.0f, bin->GetScale()) << c.name;
        } else {
            EXPECT_EQ(c.trace, trace) << c.name;
        }
        EXPECT_TRUE(m_warnings.empty()) << c.name << ": " << m_warnings.front();
    }
}

// Follows three visits to two stands with a tray for two items, then empties the tray at the bin.
TEST_F(DispensersTest, AStandGivesItsItemWhileTheTrayHasRoomElseTheBinPulsesAndNothingFinishes) {
    StartLevel("waiter_tray_capacity='2' soda_st='1' ice_cream_st='1'");
    TStation* soda = Find<TStation>(kSodaBox);
    TStation* iceCream = Find<TStation>(kIceCreamBox);
    ASSERT_NE(nullptr, soda);
    ASSERT_NE(nullptr, iceCream);
    // Station kinds and item kinds are separate numbers: the soda stand is kind 3 and gives item
    // 2, the ice-cream stand is kind 2 and gives item 1. Events show the first sort, Tray() the
    // second.
    EXPECT_TRUE(soda->CanGiveItem(item::kSoda));
    EXPECT_FALSE(soda->CanGiveItem(item::kIceCream));
    EXPECT_TRUE(iceCream->CanGiveItem(item::kIceCream));
    EXPECT_TRUE(Stations().FindStation(TStationHolder::kAnyKind, -1, item::kSoda));
    // All three clicks are made before any frame runs, so the visits wait in line and are then
    // served in the order of the clicks, one in each of the three frames.
    soda->OnClick();
    iceCream->OnClick();
    soda->OnClick();
    Step(3);
    EXPECT_EQ("2,1", Tray());
    const TTrashBin* bin = Find<TTrashBin>(kTrashBin);
    EXPECT_NE(0, bin->GetBlinkDirection()) << "the third visit met a full tray";
    // An entry reads kind/index:signal. Signal 0 comes from the click, 1 to 3 come while the task
    // runs, and 3 marks its finish. The three clicks stand first, then two full runs, and the last
    // visit stops at 2 because the tray had no room.
    EXPECT_EQ((std::vector<std::string>{"3/0:0", "2/0:0", "3/0:0", "3/0:1", "3/0:2", "3/0:3", "2/0:1", "2/0:2",
                                        "2/0:3", "3/0:1", "3/0:2"}),
              Events());
    // The bin empties the tray.
    Events().clear();
    Stations().GetTrashBin()->OnClick();
    Step(2);
    EXPECT_EQ("0,0", Tray());
    EXPECT_EQ((std::vector<std::string>{"0/0:0", "0/0:1", "0/0:2", "0/0:3"}), Events());
    EXPECT_NE(std::string::npos, Sounds().find("trashbin.ogg"));
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

// Checks which carried drink a pipe tray changes, and that a drink with a pipe is left as it is.
TEST_F(DispensersTest, APipeGoesToTheOrderedCombinationFirstAndNeverASecondTime) {
    struct Case {
        const char* name;
        int32_t tray;  // the pipe tray's kind
        std::vector<int32_t> carried;
        std::vector<int32_t> ordered;
        const char* after;
    };
    // A pipe is added to the item's number as bits: 0x20000, 0x40000 or 0x60000, depending on the
    // tray. In the first case 0x600 with 0x40000 is 263680. In the second the soda is passed over
    // and 0x400 becomes 132096, which then stands behind 1536: the changed drink moves to the end
    // of the tray.
    const int32_t plain = 0x400, ordered = 0x600;
    const Case cases[] = {
        {"tray 2: the ordered drink with pipe 2", kPipeTray02, {plain, ordered}, {ordered | 0x40000}, "1024,263680,0"},
        {"nothing ordered: the first that takes a pipe", kPipeTray01, {item::kSoda, plain, ordered}, {}, "2,1536,132096"},
        {"a drink with a pipe already", kPipeTray03, {plain | 0x20000}, {}, "132096,0,0"},
        {"a coconut with a pipe already", kPipeTray01, {item::kCoconut | 0x40000}, {}, "262208,0,0"},
        {"nothing takes a pipe", kPipeTray01, {item::kSoda, item::kIceCream}, {}, "2,1,0"},
    };
    for (const Case& c : cases) {
        StartLevel("waiter_tray_capacity='3' pipes_amount='3'");
        for (int32_t kind : c.carried)
            ASSERT_TRUE(Waiter().TakeItem(kind)) << c.name;
        // The order names the drink with its pipe already in it, so a carried drink matches only
        // when this tray's pipe completes it.
        for (int32_t kind : c.ordered)
            m_session->GetOrdersHolder()->AddOrder(kind);
        TPipeTray* tray = Find<TPipeTray>(c.tray);
        ASSERT_NE(nullptr, tray) << c.name;
        // The tray's number is worked out from its kind, which needs the three pipe tray kinds to
        // follow one another: tray 3 gives 3 * 0x20000, or 0x60000.
        EXPECT_EQ((c.tray - kPipeTray01 + 1) * 0x20000, tray->GetProducedItemMask());
        // StartTask is called directly, without a click or a frame, and the tray has changed by
        // the time it returns.
        tray->StartTask();
        EXPECT_EQ(c.after, Tray()) << c.name;
    }
}

// Runs one tree through filling, ripening, picking and refilling, then visits a tree that has
// nothing ripe.
TEST_F(DispensersTest, ATreeFillsItsSlotsOneAppearTimeApartAndRefillsThePickedOne) {
    StartLevel("waiter_tray_capacity='3' fruits_amount01='3'");
    TTree* tree = Find<TTree>(kTree01);
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(3, tree->GetLevel());
    EXPECT_EQ(0x10, tree->GetProducedItemMask());
    // Frames of 0.1 s: the first fruit in the first frame, then about 4 s apart (the timer's
    // tenths add up to a hair above 4), each ripe about 5 s after it came.
    std::vector<std::string> seen;
    std::string last;
    // Only changes are noted, each with its frame. The slots fill at frames 1, 42 and 83, 41
    // frames apart, and a fruit is ripe 51 frames after it came: 1 + 51 = 52 and 42 + 51 = 93. The
    // third would be ripe at 134, after the loop has ended.
    for (int frame = 1; frame <= 100; ++frame) {
        Step();
        if (Slots(*tree) != last) {
            last = Slots(*tree);
            seen.push_back(std::to_string(frame) + " " + last);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"1 g--", "42 gg-", "52 rg-", "83 rgg", "93 rrg"}), seen);
    // Fruit k stands at its place for a tree of three slots.
    EXPECT_EQ(TVec2(601, 3), tree->GetFruit(0)->GetPosition());
    // The slot counts from 0 and the fruit from 1, so slot 2 holds fruit 3. The y of 3 shows that
    // position03, the one for three slots, was used.
    EXPECT_EQ(TVec2(603, 3), tree->GetFruit(2)->GetPosition());
    EXPECT_EQ(400, tree->GetFruit(0)->GetLayer());

    // CanGiveItem by kind, and only with a ripe fruit.
    EXPECT_TRUE(tree->CanGiveItem(0x10));
    EXPECT_FALSE(tree->CanGiveItem(0x20));
    EXPECT_FALSE(Stations().FindStation(kTree02, -1, 0x20)) << "tree 2 is a spot";
    // Picking takes slot 0's fruit; slot 0 grows again one appear time later.
    tree->StartTask();
    EXPECT_EQ("16,0,0", Tray());
    EXPECT_EQ("-rg", Slots(*tree));
    EXPECT_EQ(1u, m_session->GetEffectHolder()->GetEffects().size()) << "the gathering effect";
    const int refill = FramesUntil([&] { return tree->GetFruit(0) != nullptr; });
    // The wait is the same 41 frames as between two fruits of the first filling, so the appear
    // time runs in full from the picking.
    EXPECT_EQ(41, refill);
    // A tree with nothing ripe gives nothing, yet finishes.
    StartLevel("waiter_tray_capacity='3' fruits_amount01='1'");
    // StartLevel has built new stations, so the tree must be looked up again; the pointer from the
    // level before is of no use here.
    tree = Find<TTree>(kTree01);
    Step();
    EXPECT_FALSE(tree->CanGiveItem(0x10));
    Events().clear();
    tree->StartTask();
    EXPECT_EQ("0,0,0", Tray());
    // There is no signal 0 because the task was started without a click. Signal 3 is there
    // although the tray stayed empty, unlike the visit to a stand with a full tray.
    EXPECT_EQ((std::vector<std::string>{"5/0:1", "5/0:2", "5/0:3"}), Events());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

// Uses an ageing time of 0 to have a ripe fruit after one frame, then fills the only place on the
// tray before the visit.
TEST_F(DispensersTest, AFullTrayLeavesTheFruitAndPulsesTheBin) {
    Add("config/world01/o_tree01.xml", TreeFile("4", "0"));
    TResourceManager::GetInstance()->ReloadConfig();
    StartLevel("waiter_tray_capacity='1' fruits_amount01='1'");
    TTree* tree = Find<TTree>(kTree01);
    Step();
    ASSERT_TRUE(tree->CanGiveItem(0x10)) << "no ageing time: ripe at once";
    ASSERT_TRUE(Waiter().TakeItem(item::kSoda));
    tree->StartTask();
    EXPECT_EQ("r", Slots(*tree));
    // No frame has run since the task, so this is the direction that the blink itself sets:
    // growing.
    EXPECT_EQ(1, Find<TTrashBin>(kTrashBin)->GetBlinkDirection());
    EXPECT_EQ("2", Tray());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

// Runs store words and times outside the usual range through a level and checks that the tree
// stays usable.
TEST_F(DispensersTest, StoreWordsAndTimesATreeMustSurvive) {
    struct Case {
        const char* name;
        const char* words;
        const char* appear;
        const char* ageing;
        const char* tree;   // "spot", or the slot count
        const char* slots;  // after two frames of 0.1 s
        int warnings;
    };
    // Too many fruits are cut to three slots with one warning, while seven pipes give three trays
    // without one from the watched classes. With an appear time of 0 or less each of the two
    // frames brings one fruit, hence "gg-"; with the usual 4 s only the first has come.
    const Case cases[] = {
        {"9 fruits: three slots", "fruits_amount01='9'", "4", "5", "3", "g--", 1},
        {"-1 fruits: the spot", "fruits_amount01='-1'", "4", "5", "spot", "", 0},
        {"appear time 0: a fruit a frame", "fruits_amount01='3'", "0", "5", "3", "gg-", 0},
        {"appear time -1: a fruit a frame", "fruits_amount01='3'", "-1", "5", "3", "gg-", 0},
        {"ageing -1: ripe at once", "fruits_amount01='2'", "4", "-1", "2", "r-", 0},
        {"ageing nan: ripe at once", "fruits_amount01='2'", "4", "nan", "2", "r-", 0},
        {"pipes 7: three trays", "fruits_amount01='1' pipes_amount='7'", "4", "5", "1", "g", 0},
    };
    for (const Case& c : cases) {
        Add("config/world01/o_tree01.xml", TreeFile(c.appear, c.ageing));
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel(c.words);
        Step(2);
        if (std::string(c.tree) == "spot") {
            EXPECT_NE(nullptr, Find<TInteriorObject>(kTree01)) << c.name;
        } else {
            TTree* tree = Find<TTree>(kTree01);
            ASSERT_NE(nullptr, tree) << c.name;
            EXPECT_EQ(c.tree, std::to_string(tree->GetSlotCount())) << c.name;
            EXPECT_EQ(c.slots, Slots(*tree)) << c.name;
            for (int32_t slot = 0; slot < tree->GetSlotCount(); ++slot)
                if (const TFruit* fruit = tree->GetFruit(slot)) {
                    // A time of "nan" in the file must not reach the fruit's timer, where every
                    // comparison with it would be false and the fruit could never ripen.
                    EXPECT_TRUE(std::isfinite(fruit->GetRemaining())) << c.name;
                }
        }
        int trays = 0;
        // Find<TPipeTray> gives null for a tray that is only a spot, so this counts the trays that
        // work. Without pipes_amount the count is 0, although the three spots are there.
        for (int32_t kind = kPipeTray01; kind <= kPipeTray03; ++kind)
            trays += Find<TPipeTray>(kind) ? 1 : 0;
        EXPECT_EQ(std::string(c.words).find("pipes_amount") != std::string::npos ? 3 : 0, trays) << c.name;
        // The first case expects one warning and the next ones none, so the list has to start
        // empty for each case.
        EXPECT_EQ(c.warnings, static_cast<int>(m_warnings.size())) << c.name;
    }
}

// Takes named elements out of three files: the stand's look has "other" in place of "station", the
// fruit has only "leaf", and the bin's file has no level element at all.
TEST_F(DispensersTest, MissingElementsOfTheLookAreNamedOnceAndTheirStepDoesNothing) {
    Add("config/world01/o_soda_st.xml", "<root>" + StationElement("lvl1", "200,650", "", "other") + "</root>");
    Add("config/world01/o_tree01.xml",
        "<root>" + StationElement("tree_lvl1", "700,300", "time_fruit_appear='1'", "crown") +
            "<fruit_01 time_ageing='1'><graphics holder_layer='0'><leaf type='sprite'/></graphics></fruit_01></root>");
    Add("config/world01/o_trashbin.xml", "<nothing/>");
    TResourceManager::GetInstance()->ReloadConfig();
    StartLevel("waiter_tray_capacity='2' soda_st='1' fruits_amount01='1'");
    // These 2 s are longer than the fruit's ageing time of 1 s, so the change to the aged look is
    // reached as well. The exact list below would show a warning repeated over the 20 frames.
    Step(20);
    // The bin's warning stands before the soda stand's, which is the order in which the level
    // builds them. Kind 7 is the fruit's own kind; its tree is kind 5.
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TStation: no configuration element for kind 0, level 1, index 0; the station has no graphics",
                  "Warning: TStation: kind 3 has no graphics element \"station\"; it does not open under the pointer",
                  "Warning: TFruit: kind 7 has no graphics element \"fruit\"",
                  "Warning: TFruit: kind 7 has no graphics element \"aged_fruit\""}),
              m_warnings);
    EXPECT_EQ("r", Slots(*Find<TTree>(kTree01)));
    // The stand works without its hover element; the bin without its file.
    TStation* soda = Find<TStation>(kSodaBox);
    EXPECT_TRUE(soda->HitTest(TVec2(200, 650)));
    EXPECT_FALSE(soda->HitTest(TVec2(10000, 10000)));
    soda->StartTask();
    // The bin has no graphics here, yet its task still leaves the tray empty: the work does not
    // depend on the look.
    Stations().GetTrashBin()->StartTask();
    EXPECT_EQ("0,0", Tray());
}

// Follows one glass through a whole refill and checks state, look, progress display, signals and
// sounds together.
TEST_F(DispensersTest, TheCoolerStartsFullRefillsAfterAGlassAndGivesNothingWhileItRefills) {
    StartLevel("waiter_tray_capacity='3' water_st='2'");
    auto* cooler = Find<TCooler>(kCooler);
    ASSERT_NE(nullptr, cooler);
    EXPECT_EQ(2, cooler->GetLevel());
    TGraphics* look = cooler->GetGraphics();
    // Searches the cooler's graphics by element name at each call. It is bound to the look of this
    // level's cooler and is not used after the next StartLevel.
    const auto shown = [look](const char* name) {
        return look->FindElement(OC50::TString(name))->GetSprite()->IsVisible();
    };
    EXPECT_EQ(TCooler::kReady, cooler->GetState());
    EXPECT_TRUE(shown("glass_water"));
    EXPECT_FALSE(shown("glass_empty"));
    EXPECT_FALSE(cooler->GetProgressBack()->IsVisible());
    EXPECT_EQ(item::kWater, cooler->GetProducedItemMask());
    cooler->OnClick();
    cooler->OnClick();
    Step(3);
    // The first visit takes the glass; the second, during the refill, gets nothing but finishes.
    EXPECT_EQ("3,0,0", Tray());
    EXPECT_EQ(TCooler::kRefilling, cooler->GetState());
    EXPECT_TRUE(cooler->CanGiveItem(item::kWater)) << "water is what it gives, refilling or not";
    EXPECT_FALSE(cooler->CanGiveItem(item::kSoda));
    // Both clicks come first, then two full runs up to signal 3. The second visit got no water but
    // still ends as finished.
    EXPECT_EQ((std::vector<std::string>{"4/0:0", "4/0:0", "4/0:1", "4/0:2", "4/0:3", "4/0:1", "4/0:2", "4/0:3"}), Events());
    // One pair of sounds for two visits: the one that came during the refill plays neither.
    EXPECT_EQ("waiter_take.ogg water_cooler_work.ogg", Sounds());
    EXPECT_FALSE(shown("glass_water"));
    EXPECT_TRUE(shown("glass_empty"));
    EXPECT_TRUE(cooler->GetProgressBack()->IsVisible());
    // 0.3 s of the 1 s of level 2's element have passed; the refill ends after the 1 s.
    EXPECT_NEAR(0.7f, cooler->GetTimeLeft(), 1e-4f);
    // The refill is checked at 0.9 s and again at 1.1 s, never at 1 s itself, where the rounding
    // of the summed frame times would decide the result.
    Step(6);
    EXPECT_EQ(TCooler::kRefilling, cooler->GetState());
    Step(2);
    EXPECT_EQ(TCooler::kReady, cooler->GetState());
    EXPECT_TRUE(shown("glass_water"));
    EXPECT_FALSE(cooler->GetProgressBack()->IsVisible());
    // A new level starts with a full glass again.
    StartLevel("waiter_tray_capacity='3' water_st='2'");
    EXPECT_EQ(TCooler::kReady, Find<TCooler>(kCooler)->GetState());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

// Compares two stations at a full tray: both pulse the bin, but only the cooler's task ends with
// signal 3.
TEST_F(DispensersTest, AFullTrayAtTheCoolerOrTheCoconutBoxPulsesTheBinAndKeepsTheGlass) {
    StartLevel("waiter_tray_capacity='1' water_st='1' soda_st='1' coconuts_amount='1'");
    auto* cooler = Find<TCooler>(kCooler);
    auto* coconuts = Find<TCoconutBox>(kCoconutBox);
    ASSERT_NE(nullptr, coconuts);
    EXPECT_TRUE(coconuts->CanGiveItem(item::kCoconut));
    EXPECT_FALSE(coconuts->CanGiveItem(item::kWater));
    Find<TStation>(kSodaBox)->OnClick();
    Step(2);
    ASSERT_EQ("2", Tray());
    Events().clear();
    cooler->OnClick();
    Step();
    EXPECT_EQ("2", Tray());
    EXPECT_EQ(TCooler::kReady, cooler->GetState()) << "the glass stays";
    const TTrashBin* bin = Find<TTrashBin>(kTrashBin);
    EXPECT_NE(0, bin->GetBlinkDirection());
    // The cooler's task finishes all the same; the box's does not.
    Step(10);
    ASSERT_EQ(0, bin->GetBlinkDirection());
    coconuts->OnClick();
    Step();
    EXPECT_EQ("2", Tray());
    EXPECT_NE(0, bin->GetBlinkDirection());
    EXPECT_EQ((std::vector<std::string>{"4/0:0", "4/0:1", "4/0:2", "4/0:3", "9/0:0", "9/0:1", "9/0:2"}), Events());
    // With room the box hands a coconut, which she cuts before it shows on the tray.
    Stations().GetTrashBin()->OnClick();
    Step(2);
    Events().clear();
    coconuts->OnClick();
    Step(2);
    // The box's task has already given signal 3 while the waiter is still cutting, so the end of
    // the task does not mean that the coconut is on the tray.
    EXPECT_EQ(TWaiter::kCutting, Waiter().GetAction());
    EXPECT_EQ((std::vector<std::string>{"9/0:0", "9/0:1", "9/0:2", "9/0:3"}), Events());
    Step(10);
    EXPECT_EQ(std::to_string(item::kCoconut), Tray());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

// Gives the cooler work times that are no positive number and checks that it does not stay in its
// refill.
TEST_F(DispensersTest, AWorkTimeOfNoneOrBelowRefillsTheGlassAtTheNextUpdate) {
    for (const char* work : {"0", "-1", "nan", ""}) {
        Add("config/world01/o_cooler.xml", CoolerFile(work, work));
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel("waiter_tray_capacity='2' water_st='1'");
        auto* cooler = Find<TCooler>(kCooler);
        // The task is started outside a frame, so the refilling state can be read before an update
        // ends it. The single Step that follows is enough to make the cooler ready again.
        cooler->StartTask();
        EXPECT_EQ("3,0", Tray()) << work;
        EXPECT_EQ(TCooler::kRefilling, cooler->GetState()) << work;
        Step();
        EXPECT_EQ(TCooler::kReady, cooler->GetState()) << work;
    }
    // A level the file does not have: no look, yet it serves.
    StartLevel("waiter_tray_capacity='2' water_st='7'");
    auto* cooler = Find<TCooler>(kCooler);
    EXPECT_EQ(nullptr, cooler->GetGraphics());
    EXPECT_FALSE(cooler->HitTest(TVec2(600, 650)));
    cooler->StartTask();
    EXPECT_EQ("3,0", Tray());
}

} // namespace dispenserstest
