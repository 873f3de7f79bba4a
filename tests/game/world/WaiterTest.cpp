// The waiter in a running level session: where she stands and walks on the world's path, the
// station queue she takes in order, re-routing in the middle of a leg (slanted and straight), the
// tray (capacity from the store, kept to four; the coconut she cuts; removal moving items down;
// the clouds), combos with their sounds and tasks, the stand animations, the collection's speed,
// and the tables: water first, the menu, the money, the exact kind, the cloud lit with the table,
// the empty monkey table that is never hovered, and configurations she must survive.
#include "core/foundation/log.h"
#include "core/foundation/TPoint.h"
#include "core/render/TDrawSpec.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/hints/THintWaiterEvent.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/LevelFixture.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/FixtureStation.h"
#include "game/world/LevelPlayFixture.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/items/TItem.h"
#include "game/world/path/TPathGraph.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTable.h"
#include "game/world/characters/TWaiter.h"
#include "game/effects/sprites/TSpriteHL.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace waitertest {

using OC50::TVec2;
using qzgametest::LevelPlayFixture;

constexpr const char* kWaiterConfig = R"(<root bbox="-20,-80;20,-80;20,0;-20,0" shadow_offset="0,4" shadow_layer="-1"
    speed="100" speed_upg01="110" speed_upg02="120" speed_upg03="150" time_cut_coconut="0.5" time_burn_salute="1"
    time_stand_range="1,2" num_stand_animations="3">
  <items scale="0.5" blink_max_scale="1" blink_speed="5" pos101="0,-100" pos201="-20,-100" pos202="20,-100"
         pos301="-30,-100" pos302="0,-100" pos303="30,-100" pos401="-45,-100" pos402="-15,-100" pos403="15,-100"
         pos404="45,-100"/>
  <clouds pos01="0,-100" pos02="0,-101" pos03="0,-102" pos04="0,-103"/>
</root>)";

// The start, the tables' points, a crossing, a point level with the start and one on a slant.
constexpr const char* kWaiterPath = R"(<root points_quantity="6"><points>
  <p x="500" y="600"><properties name="character_start"/></p>
  <p x="330" y="420"><properties name="table1"/></p>
  <p x="520" y="420"><properties name="table2"/></p>
  <p x="500" y="500"><properties name="middle"/></p>
  <p x="300" y="600"><properties name="left"/></p>
  <p x="600" y="700"><properties name="slant"/></p>
</points><links><l p1="0" p2="3"/><l p1="3" p2="1"/><l p1="3" p2="2"/><l p1="0" p2="4"/><l p1="0" p2="5"/></links>
</root>)";

constexpr const char* kCustomerConfig = R"(<root mood_up_from_waiter="1">
  <tables_pos pos01="330,330" pos02="520,330"/>
  <order item_scale="0.8"><graphics holder_layer="0" alpha_state="hidden"><cloud_glow type="sprite"/>
    <cloud_order type="sprite"/></graphics></order>
  <customer01 time_appear="0.1" time_order="1" time_pay="0.1" time_exit_happy="0.1" time_disappear="0.1"
              time_decrease_mood_point="100" mood_initial="5" mood_from_water="2"/>
</root>)";

constexpr const char* kTableConfig = R"(<root><lvl1 position="%s" layer="300" bbox="-40,-30;40,-30;40,30;-40,30"
    control_pnt="%s"/></root>)";

std::string TableConfig(const char* position, const char* point) {
    std::string text = kTableConfig;
    text.replace(text.find("%s"), 2, position);
    text.replace(text.find("%s"), 2, point);
    return text;
}

// "<source kind>:<fields>" of every event.
class WaiterRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        if (sourceKind == THintWaiterEvent::kSourceKind) {
            const auto& event = *static_cast<const THintWaiterEvent*>(record);
            events.push_back("waiter " + std::to_string(event.itemKind));
        } else if (sourceKind == THintStationEvent::kSourceKind) {
            const auto& event = *static_cast<const THintStationEvent*>(record);
            events.push_back("station " + std::to_string(event.kind) + ":" + std::to_string(event.index) + " " +
                             std::to_string(event.taskState));
        }
    }
    std::vector<std::string> events;
};

class WaiterSession : public TAppLevelSession {
public:
    WaiterSession() { m_hintHolder = &recorder; }
    ~WaiterSession() override { m_hintHolder = nullptr; }
    WaiterRecorder recorder;
};

class WaiterTest : public LevelPlayFixture {
protected:
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/c_waiter.xml", kWaiterConfig);
        Add("config/world01/path.xml", kWaiterPath);
        Add("config/c_customers.xml", kCustomerConfig);
        Add("config/items_costs.xml", "<root soda='10'/>");
        Add("config/world01/o_item.xml", "<root><lvl1 live_time='100'/></root>");
        Add("config/world01/o_table01.xml", TableConfig("330,330", "table1"));
        Add("config/world01/o_table02.xml", TableConfig("520,330", "table2"));
        Add("config/world01/o_monkeytable01.xml", TableConfig("700,330", "middle"));
        Add("config/world01/o_monkeytable02.xml", TableConfig("800,330", "middle"));
        // The bin every level has, out of the way.
        Add("config/world01/o_trashbin.xml",
            "<root><lvl1 position='-500,-500'><graphics holder_layer='0'><station type='sprite'/></graphics></lvl1></root>");
        Mount();
        ReadConfiguration();
        OC50::SetLogObserver([this](const OC50::TString& line) {
            // The world's own lines (the sound player's come from the fixture's tree).
            const std::string text(line.CStr());
            for (const char* source : {"Warning: TWaiter", "Warning: TPathGraph", "Warning: TCharacter",
                                       "Warning: TStation", "Warning: TCustomer", "\"num_stand_animations\""})
                if (text.find(source) != std::string::npos)
                    m_warnings.push_back(text);
        });
    }
    void TearDown() override {
        OC50::SetLogObserver(nullptr);
        TLevelSession::DestroyInstance();
        TSpriteHolder::Destroy();
        SetCollectionItem(0, 0);
        LevelPlayFixture::TearDown();
    }

    // A level of 100 s with the store words and lines given.
    void StartLevel(const std::string& words = "waiter_tray_capacity='4'", const std::string& lines = "") {
        TLevelSession::DestroyInstance();
        SetLevelFile("<levels><level1 goal='1000' expert='2000' level_time='100' " + words +
                     "><tasks combo_menu_length='3'/>" + lines + "</level1></levels>");
        m_warnings.clear();
        m_sounds.clear();
        TLevelSession::SetCreator([]() -> TLevelSession* { return new WaiterSession(); });
        TLevelSession::Create();
        m_session = static_cast<WaiterSession*>(TLevelSession::GetInstance());
    }
    TCharacterHolder& Characters() { return *m_session->GetCharacterHolder(); }
    TWaiter& Waiter() { return *Characters().GetWaiter(); }
    std::vector<std::string>& Events() { return m_session->recorder.events; }
    std::string Tray() { return qzgametest::TrayKinds(Waiter()); }
    std::string VisibleClouds() {
        std::string text;
        for (int slot = 0; slot < Waiter().GetCapacity(); ++slot)
            text += Waiter().GetCloud(slot)->IsVisible() ? "1" : "0";
        return text;
    }
    // A station of the test whose control point is the named walk point.
    std::unique_ptr<stationfixture::FixtureStation> StationAt(const char* point, int32_t kind = kSodaBox) {
        m_elements.push_back(std::make_unique<TiXmlElement>("station"));
        m_elements.back()->SetAttribute("control_pnt", point);
        return std::make_unique<stationfixture::FixtureStation>(kind, 1, 0, m_elements.back().get());
    }
    void Click(int x, int y) { m_session->OnMouseDown(OC50::TPoint(x, y)); }

    WaiterSession* m_session = nullptr;
    std::vector<std::string> m_warnings;
    std::vector<std::unique_ptr<TiXmlElement>> m_elements;
};

TEST_F(WaiterTest, SheStandsAtTheStartAndWalksTheQueueInClickOrder) {
    StartLevel();
    EXPECT_EQ(TVec2(500, 600), Waiter().GetPosition());
    EXPECT_EQ(600, Waiter().GetLayer());
    EXPECT_EQ(TWaiter::kStanding, Waiter().GetAction());
    EXPECT_EQ(100.0f, Waiter().GetSpeed());
    auto first = StationAt("table1");
    auto second = StationAt("left", kIceCreamBox);
    Characters().EnqueueStation(first.get());
    Characters().EnqueueStation(second.get());
    Step();
    EXPECT_EQ(first.get(), Waiter().GetTarget());
    EXPECT_EQ(TWaiter::kWalking, Waiter().GetAction());
    EXPECT_EQ(1u, Characters().GetStationQueue().size());
    // 100 px to the crossing, then 187.9 px to table 1, 10 px a frame, and the frame in which
    // she finds herself there.
    const int frames = FramesUntil([&] { return Waiter().GetTarget() == second.get(); });
    EXPECT_EQ(31, frames);
    FramesUntil([&] { return Waiter().IsIdle() && !Waiter().GetTarget(); });
    EXPECT_EQ(TVec2(300, 600), Waiter().GetPosition());
    EXPECT_TRUE(Waiter().IsIdle());
    EXPECT_EQ(nullptr, Waiter().GetTarget());
    EXPECT_EQ((std::vector<std::string>{"station 3:0 0", "station 2:0 0", "station 3:0 1", "station 3:0 2",
                                        "station 2:0 1", "station 2:0 2"}),
              Events());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(WaiterTest, AStationAtHerPointStartsAtOnceAndAnUnknownPointIsTheOrigin) {
    StartLevel();
    auto here = StationAt("character_start");
    Characters().EnqueueStation(here.get());
    Step();
    EXPECT_EQ(TVec2(500, 600), Waiter().GetPosition());
    EXPECT_TRUE(Waiter().IsIdle());
    EXPECT_EQ(nullptr, Waiter().GetTarget());
    EXPECT_EQ((std::vector<std::string>{"station 3:0 0", "station 3:0 1", "station 3:0 2"}), Events());
    // No point of that name: she walks toward (0, 0), the end of a route through point 0.
    auto nowhere = StationAt("nowhere");
    Characters().EnqueueStation(nowhere.get());
    Step();
    EXPECT_EQ(TWaiter::kWalking, Waiter().GetAction());
    EXPECT_EQ(TVec2(0, 0), Waiter().GetRoute().back());
    FramesUntil([&] { return Waiter().IsIdle(); }, 200);
    EXPECT_EQ(TVec2(0, 0), Waiter().GetPosition());
}

TEST_F(WaiterTest, ANewTargetMidLegTurnsAtOnceOnASlantButWalksOnAlongAnAxis) {
    StartLevel();
    auto slant = StationAt("slant");
    auto left = StationAt("left");
    // Toward the slanted point for half a second, then to the left one: the way leads back
    // through the start, and she lies on that leg, so she turns round at once.
    Characters().EnqueueStation(slant.get());
    Step(6);
    Characters().RemoveFromQueue(slant.get());
    EXPECT_TRUE(Waiter().IsIdle()) << "her target left the queue: she stands where she is";
    const TVec2 stopped = Waiter().GetPosition();
    EXPECT_GT(stopped.x, 500.0f);
    Characters().EnqueueStation(left.get());
    Step();
    ASSERT_FALSE(Waiter().GetRoute().empty());
    EXPECT_EQ(TVec2(500, 600), Waiter().GetRoute().front()) << "back to the start first";
    EXPECT_EQ(TCharacter::kUpLeft, Waiter().GetDirectionCode());

    // Along the level leg to the left, then to the slanted point: the new way also leads back
    // through the start, but a leg along an axis never holds her, so she walks on to the left
    // point first.
    StartLevel();
    auto left2 = StationAt("left");
    auto slant2 = StationAt("slant");
    Characters().EnqueueStation(left2.get());
    Step(6);
    Characters().RemoveFromQueue(left2.get());
    Characters().EnqueueStation(slant2.get());
    Step();
    ASSERT_FALSE(Waiter().GetRoute().empty());
    EXPECT_EQ(TVec2(300, 600), Waiter().GetRoute().front());
    EXPECT_EQ(TCharacter::kLeft, Waiter().GetDirectionCode());
    EXPECT_EQ(3u, Waiter().GetRoute().size()) << "left, start and the slanted point";
    FramesUntil([&] { return Waiter().IsIdle(); }, 200);
    EXPECT_EQ(TVec2(600, 700), Waiter().GetPosition());
}

TEST_F(WaiterTest, TheTrayTakesUpToItsCapacityAndCutsACoconutFirst) {
    StartLevel("waiter_tray_capacity='2'");
    ASSERT_EQ(2, Waiter().GetCapacity());
    EXPECT_EQ("00", VisibleClouds());
    EXPECT_TRUE(Waiter().TakeItem(TItem::kCoconut));
    EXPECT_EQ(TWaiter::kCutting, Waiter().GetAction());
    EXPECT_EQ(1, Waiter().GetTrayCount());
    EXPECT_TRUE(Waiter().TakeItem(item::kSoda));
    EXPECT_EQ("2,0", Tray()) << "the soda takes the first empty slot while the coconut is cut";
    EXPECT_FALSE(Waiter().HasFreeTraySlot());
    EXPECT_FALSE(Waiter().TakeItem(item::kWater));
    EXPECT_EQ("waiter_cut_coconut.ogg waiter_take.ogg", Sounds());
    Step(6);
    EXPECT_EQ("2,64", Tray());
    EXPECT_TRUE(Waiter().IsIdle());
    EXPECT_EQ("01", VisibleClouds());
    EXPECT_EQ((std::vector<std::string>{"waiter 2", "waiter 64"}), Events());
    // Two items: the offsets for two, each a layer above her.
    EXPECT_EQ(TVec2(480, 500), Waiter().GetTrayItem(0)->GetPosition());
    EXPECT_EQ(TVec2(520, 500), Waiter().GetTrayItem(1)->GetPosition());
    EXPECT_EQ(602, Waiter().GetTrayItem(0)->GetLayer());
    EXPECT_EQ(603, Waiter().GetTrayItem(1)->GetLayer());
    // A full tray: the station says so and the items swell once and shrink back.
    Waiter().ShowTrayFull();
    Step(2);
    const auto drawnScale = [this] { return Waiter().GetTrayItem(0)->GetSprite()->GetDrawSpec().matrix[0].x; };
    EXPECT_FLOAT_EQ(1.0f, drawnScale());
    EXPECT_EQ(-1.0f, Waiter().GetSignalDirection());
    Step(2);
    EXPECT_FLOAT_EQ(0.5f, drawnScale());
    EXPECT_EQ(0.0f, Waiter().GetSignalDirection());
}

TEST_F(WaiterTest, RemovalTakesTheLowerOfTwoAndMovesTheRestDown) {
    StartLevel();
    for (int32_t kind : {item::kSoda, item::kIceCream, item::kSoda, item::kWater})
        ASSERT_TRUE(Waiter().TakeItem(kind));
    EXPECT_EQ("2,1,2,3", Tray());
    EXPECT_EQ("0001", VisibleClouds());
    Waiter().RemoveItem(item::kSoda);
    EXPECT_EQ("1,2,3,0", Tray());
    EXPECT_EQ("0010", VisibleClouds());
    EXPECT_EQ(TVec2(470, 500), Waiter().GetTrayItem(0)->GetPosition());
    EXPECT_EQ(TVec2(530, 500), Waiter().GetTrayItem(2)->GetPosition());
    EXPECT_EQ(603, Waiter().GetTrayItem(1)->GetLayer());
    Waiter().RemoveItem(item::kMoney);
    EXPECT_EQ("1,2,3,0", Tray()) << "a kind she does not carry";
    Waiter().ReplaceItem(item::kIceCream, TItem::kFruit1);
    EXPECT_EQ("2,3,16,0", Tray());
    EXPECT_TRUE(Waiter().HasItem(TItem::kFruit1));
    EXPECT_FALSE(Waiter().HasItem(item::kIceCream));
    EXPECT_EQ(TItem::kFruit1, Waiter().FindFruitForJuice());
    EXPECT_EQ(0, Waiter().FindItemForIce());
    Waiter().ClearTray();
    EXPECT_EQ("0,0,0,0", Tray());
    EXPECT_EQ("0000", VisibleClouds());
    EXPECT_EQ(0, Waiter().GetTrayCount());
}

TEST_F(WaiterTest, TrayWordsOutsideTheTrayAreKeptToItsFourSlots) {
    struct Case {
        const char* words;
        int32_t capacity;
        size_t warnings;
    };
    const Case cases[] = {{"waiter_tray_capacity='0'", 0, 0},
                          {"waiter_tray_capacity='5'", 4, 1},
                          {"waiter_tray_capacity='2147483647'", 4, 1},
                          {"waiter_tray_capacity='-3'", 0, 1}};
    for (const Case& c : cases) {
        StartLevel(c.words);
        EXPECT_EQ(c.capacity, Waiter().GetCapacity()) << c.words;
        EXPECT_EQ(c.warnings, m_warnings.size()) << c.words;
        for (int i = 0; i < 6; ++i)
            Waiter().TakeItem(item::kSoda);
        EXPECT_EQ(c.capacity, Waiter().GetTrayCount()) << c.words;
        Waiter().RemoveItem(item::kSoda);
        Waiter().ClearTray();
    }
    StartLevel("waiter_tray_capacity='0'");
    EXPECT_FALSE(Waiter().TakeItem(TItem::kCoconut));
    EXPECT_TRUE(Waiter().IsIdle());
}

TEST_F(WaiterTest, CombosCountRunsOfOneActionWithTheirSoundsAndTasks) {
    StartLevel();
    struct Call {
        int32_t action;
        int32_t comboAction;
        int32_t count;
    };
    const Call calls[] = {{0, 0, 1}, {0, 0, 2}, {1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 1, 4}, {1, 1, 5}, {1, 1, 6}, {2, 2, 1}};
    for (const Call& call : calls) {
        Waiter().CountComboAction(call.action, TVec2(10, 10), 0);
        EXPECT_EQ(call.comboAction, Waiter().GetComboAction());
        EXPECT_EQ(call.count, Waiter().GetComboCount());
    }
    EXPECT_EQ("waiter_menu_give01.ogg waiter_menu_give02.ogg waiter_bring01.ogg waiter_bring02.ogg "
              "waiter_bring03.ogg waiter_bring04.ogg waiter_bring05.ogg waiter_bring05.ogg waiter_money_take01.ogg",
              Sounds());
    const auto& tasks = m_session->GetTaskHolder()->GetTasks();
    ASSERT_EQ(1u, tasks.count(0));
    EXPECT_EQ(2, tasks.at(0).current) << "the longest run of menus";
}

TEST_F(WaiterTest, TheStandAnimationsPlayInTurnWithARandomJump) {
    StartLevel();
    std::vector<int32_t> seen;
    for (int i = 0; i < 12; ++i) {
        Waiter().SetState(TWaiter::kStanding);
        seen.push_back(Waiter().GetStandIndex());
        EXPECT_GE(Waiter().GetActionTimer(), 1.0f);
        EXPECT_LT(Waiter().GetActionTimer(), 2.0f);
    }
    for (int32_t index : seen) {
        EXPECT_GE(index, 1);
        EXPECT_LE(index, 3);
    }
    for (const char* count : {"1", "0", "-4"}) {
        std::string config = kWaiterConfig;
        config.replace(config.find("num_stand_animations=\"3\""), 24, std::string("num_stand_animations=\"") + count + "\"");
        Add("config/c_waiter.xml", config);
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel();
        for (int i = 0; i < 5; ++i) {
            Waiter().SetState(TWaiter::kStanding);
            EXPECT_EQ(1, Waiter().GetStandIndex()) << count;
        }
        EXPECT_EQ(count == std::string("1") ? 0u : 1u, m_warnings.size()) << count;
    }
}

TEST_F(WaiterTest, TheHerosLooksAndTheCollectionsSpeed) {
    StartLevel();
    EXPECT_EQ(std::string("characters/mirra/"), Waiter().GetFolder().CStr());
    auto station = StationAt("left");
    Characters().EnqueueStation(station.get());
    Step();
    EXPECT_EQ(TCharacter::kLeft, Waiter().GetDirectionCode());
    EXPECT_TRUE(Waiter().GetBody()->GetDrawSpec().flags & OC50::TDrawSpec::kDrawFlipHorizontal)
        << "left is the right-facing run mirrored";
    FramesUntil([&] { return Waiter().IsIdle(); });
    EXPECT_FALSE(Waiter().GetBody()->GetDrawSpec().flags & OC50::TDrawSpec::kDrawFlipHorizontal);
    for (int progress : {1, 3}) {
        SetCollectionItem(0, progress);
        StartLevel();
        EXPECT_EQ(progress == 1 ? 110.0f : 150.0f, Waiter().GetSpeed()) << progress;
    }
}

// Wherever a work point moves the cloud, and on either side of her, its tail runs from where
// the moved cloud lets it go to its end by her head: the first puff at the cloud, the last at her
// head, the one between halfway; it shows with the cloud.
TEST_F(WaiterTest, TheCloudsTailRunsFromTheMovedCloudToHerHead) {
    std::string config = kWaiterConfig;
    const std::string clouds = R"(<clouds pos01="0,-100" pos02="0,-101" pos03="0,-102" pos04="0,-103"/>)";
    config.replace(config.find(clouds), clouds.size(),
                   R"(<clouds pos01="0,-100" pos02="0,-101" pos03="0,-102" pos04="0,-103" tail_from="40,-60" )"
                   R"(tail_end="15,-45" left_at="left" shift_at="slant:10,-30"/>)");
    Add("config/c_waiter.xml", config);
    TResourceManager::GetInstance()->ReloadConfig();
    StartLevel();
    const auto puffs = [this] {
        std::string text;
        for (int32_t puff = 0; puff < TWaiter::kTailPuffs; ++puff) {
            const OC50::TSpritePtr sprite = Waiter().GetTailPuff(puff);
            const OC50::TVec2 at(sprite->GetDrawSpec().matrix[2].x, sprite->GetDrawSpec().matrix[2].y);
            text += (puff ? " " : "") + std::to_string(int(std::lround(at.x * 2))) + "," +
                    std::to_string(int(std::lround(at.y * 2))) + (sprite->IsVisible() ? "" : " hidden");
        }
        return text;
    };
    // Halves of a pixel, so the middle puff reads exactly.
    EXPECT_EQ("80,-120 hidden 55,-105 hidden 30,-90 hidden", puffs()) << "unmoved on her right, no tray";
    ASSERT_TRUE(Waiter().TakeItem(item::kSoda));
    EXPECT_EQ("80,-120 55,-105 30,-90", puffs());
    struct Case {
        const char* point;
        const char* puffs;
    };
    const Case cases[] = {
        {"slant", "100,-180 65,-135 30,-90"},  // moved 10 away from her and 30 up; on her right
        {"left", "-80,-120 -55,-105 -30,-90"}, // held left: mirrored, unmoved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        auto station = StationAt(c.point);
        Characters().EnqueueStation(station.get());
        Step();
        EXPECT_EQ("80,-120 55,-105 30,-90", puffs()) << "she walks with it in its usual place";
        FramesUntil([&] { return Waiter().IsIdle(); });
        EXPECT_EQ(c.puffs, puffs());
    }
    Waiter().ClearTray();
    EXPECT_EQ("-80,-120 hidden -55,-105 hidden -30,-90 hidden", puffs());
}

TEST_F(WaiterTest, AConfigurationWithoutItemsOrCloudsOrPathStillWorks) {
    // No number for the speed or the cut (each named): she walks at her usual pace, and a
    // coconut is cut in the next frame.
    Add("config/c_waiter.xml", "<root speed='nan' time_cut_coconut='nan' time_burn_salute='inf'/>");
    Add("config/world01/path.xml", "<nothing/>");
    TResourceManager::GetInstance()->ReloadConfig();
    StartLevel();
    EXPECT_EQ(220.0f, Waiter().GetSpeed());
    EXPECT_EQ(TVec2(0, 0), Waiter().GetPosition());
    EXPECT_TRUE(Waiter().TakeItem(item::kSoda));
    EXPECT_TRUE(Waiter().TakeItem(TItem::kCoconut));
    Step(3);
    EXPECT_EQ("2,64,0,0", Tray());
    // Every name is (0, 0) on a graph without points, where she stands: the task starts at once.
    auto station = StationAt("left");
    Characters().EnqueueStation(station.get());
    Step();
    EXPECT_TRUE(Waiter().IsIdle());
    EXPECT_EQ(nullptr, Waiter().GetTarget());
    std::string lines;
    for (const std::string& line : m_warnings)
        lines += line + "\n";
    // The path's missing root, no stand animations, and the points it lacks: where she starts and
    // the station's (the speed of no number is named as data).
    EXPECT_EQ(4u, m_warnings.size()) << lines;
    EXPECT_NE(std::string::npos, lines.find("has no point named \"character_start\"")) << lines;
    EXPECT_NE(std::string::npos, lines.find("has no point named \"left\"")) << lines;
}

class TablesTest : public WaiterTest {
protected:
    // Two guests who want soda, at tables 1 and 2, both waiting for the menu.
    void StartTables() {
        StartLevel("waiter_tray_capacity='4'",
                   "<line1><c order_1='soda' abs_time='0'/></line1><line2><c order_1='soda' abs_time='0'/></line2>");
        FramesUntil([&] { return Guest(0) && Guest(0)->GetState() == TCustomer::kMenuWait; });
    }
    TCustomer* Guest(int table) { return Characters().GetTableCustomer(table); }
    // The table of line 1, after the decor and the bin in build order.
    TObject* FirstTable() {
        for (const auto& object : m_session->GetStationHolder()->GetObjects())
            if (object->GetType() == kTable)
                return object.get();
        return nullptr;
    }
    // A click on table 1 and the frames until she is back to standing.
    int VisitTable1() {
        Click(330, 330);
        Step();
        return FramesUntil([&] { return Waiter().IsIdle() && Waiter().GetTarget() == nullptr; });
    }
};

TEST_F(TablesTest, TheLevelBuildsATablePerLineAndBothMonkeyTables) {
    StartTables();
    std::vector<std::string> kinds;
    for (const auto& object : m_session->GetStationHolder()->GetObjects())
        if (object->GetType() == kTable || object->GetType() == kMonkeyTable)
            kinds.push_back(std::to_string(object->GetType()) + ":" + std::to_string(object->GetIndex()));
    EXPECT_EQ((std::vector<std::string>{"24:0", "24:1", "25:0", "25:1"}), kinds);
    auto* table = dynamic_cast<TTable*>(FirstTable());
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(TVec2(330, 330), table->GetPosition());
    EXPECT_EQ(std::string("table1"), table->GetControlPoint().CStr());
}

TEST_F(TablesTest, WaterGoesFirstThenTheMenuThenTheExactKindThenTheMoney) {
    StartTables();
    ASSERT_TRUE(Waiter().TakeItem(item::kWater));
    const int32_t mood = Guest(0)->GetMood();
    EXPECT_GT(VisitTable1(), 0);
    EXPECT_EQ(TCustomer::kMenuWait, Guest(0)->GetState()) << "water first: the order waits";
    EXPECT_EQ(mood + 2, Guest(0)->GetMood());
    EXPECT_EQ("0,0,0,0", Tray());
    EXPECT_EQ(TWaiter::kComboNone, Waiter().GetComboAction());

    EXPECT_GT(VisitTable1(), 0);
    EXPECT_EQ(TCustomer::kMenuRead, Guest(0)->GetState());
    EXPECT_EQ(TWaiter::kComboMenu, Waiter().GetComboAction());
    FramesUntil([&] { return Guest(0)->GetState() == TCustomer::kOrderWait; });
    ASSERT_EQ(item::kSoda, Guest(0)->GetRequest());

    // Soda with ice is not soda.
    ASSERT_TRUE(Waiter().TakeItem(item::kSoda | item::kIce));
    EXPECT_GT(VisitTable1(), 0);
    EXPECT_EQ(TCustomer::kOrderWait, Guest(0)->GetState());
    EXPECT_EQ("524290,0,0,0", Tray());

    ASSERT_TRUE(Waiter().TakeItem(item::kSoda));
    ASSERT_TRUE(Waiter().TakeItem(item::kSoda));
    EXPECT_GT(VisitTable1(), 0);
    EXPECT_EQ("524290,2,0,0", Tray()) << "one of the two sodas";
    EXPECT_EQ(TWaiter::kComboOrder, Waiter().GetComboAction());
    FramesUntil([&] { return Guest(0)->GetRequest() == TCustomer::kRequestMoney; });
    EXPECT_GT(VisitTable1(), 0);
    EXPECT_EQ(TWaiter::kComboMoney, Waiter().GetComboAction());
    EXPECT_EQ(10, m_session->GetTaskHolder()->GetEarned());
}

TEST_F(TablesTest, TheGuestWhoseTableSheWalksToLosesNoMood) {
    std::string config = kCustomerConfig;
    config.replace(config.find("time_decrease_mood_point=\"100\""), 30, "time_decrease_mood_point=\"0.2\"");
    Add("config/c_customers.xml", config);
    TResourceManager::GetInstance()->ReloadConfig();
    StartTables();
    Click(330, 330);
    Step();
    ASSERT_EQ(kTable, Waiter().GetTarget()->GetType());
    const int32_t mood0 = Guest(0)->GetMood();
    const int32_t mood1 = Guest(1)->GetMood();
    Step(4);
    EXPECT_EQ(mood0, Guest(0)->GetMood());
    EXPECT_LT(Guest(1)->GetMood(), mood1);
}

TEST_F(TablesTest, HoveringATableLightsItsGuestsCloudAndAnEmptyMonkeyTableNever) {
    StartTables();
    TStationHolder& stations = *m_session->GetStationHolder();
    EXPECT_TRUE(stations.UpdateHover(TVec2(340, 335)));
    EXPECT_EQ(FirstTable(), stations.GetHoveredStation());
    EXPECT_TRUE(Guest(0)->GetCloud()->IsHighlighted());
    EXPECT_FALSE(stations.UpdateHover(TVec2(100, 100)));
    EXPECT_FALSE(Guest(0)->GetCloud()->IsHighlighted());
    EXPECT_FALSE(stations.UpdateHover(TVec2(700, 330))) << "the monkey table is hit only through its monkey";
    Click(700, 330);
    EXPECT_TRUE(Characters().GetStationQueue().empty());
    stations.LockStation(kTable, 0);
    EXPECT_FALSE(stations.UpdateHover(TVec2(340, 335))) << "a locked table";
    EXPECT_FALSE(Guest(0)->GetCloud()->IsHighlighted());
}

} // namespace waitertest
