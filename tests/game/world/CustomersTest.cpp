// Customers in a running level session: when each line's guests sit down (times equal, out of
// order, passed while the table is taken, held by the hints, after the time is up), their visit
// from the menu to the money with the events the hints hear, their mood (waiting, water, the
// warning at 3, angry neighbours, the types that tip or cheer, game mode and collection items),
// the glow's pulse, and level files and configurations that must neither crash nor hang.
#include "core/foundation/log.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/world/GuestSprites.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/hints/THintCustomerEvent.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/LevelFixture.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/FixtureStation.h"
#include "game/world/LevelPlayFixture.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/characters/TWaiter.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace customerstest {

using OC50::TVec2;
using qzgametest::LevelPlayFixture;

// Types 2, 3 and 4 (level types 0, 1, 2) share one set of times; type 5 has durations of no use,
// type 6 a mood beyond the scale and type 7 one below it.
constexpr const char* kCustomerConfig = R"(<root mood_up_from_waiter="1">
  <tables_pos pos01="100,300" pos02="250,300" pos03="400,300" pos04="550,300" pos05="700,300"/>
  <order item_scale="0.8" small_item_scale="0.5" item_offset="0,-5" small_item_offset="30,20"
         hl_fade_in_time="0.15" hl_active_time="0.25" hl_fade_out_time="0.15" hl_hidden_time="0.25"
         item_blink_factor="0.2" order_blink_factor="0.1">
    <graphics holder_layer="0" alpha_state="hidden" alpha_fade_in_time="0.2" alpha_fade_out_time="0.2">
      <cloud_glow type="sprite" alpha="0"/>
      <cloud_order type="sprite" textures_number="3">
        <cloud_number01 type="sprite" visible="0"/><cloud_number02 type="sprite" visible="0"/>
      </cloud_order>
    </graphics>
  </order>
  <customer01 time_appear="1" time_order="1" time_pay="1" time_mood_up="1" time_exit_happy="1" time_exit_angry="1"
              time_disappear="1" time_decrease_mood_point="1.95" mood_initial="5" mood_from_water="2"
              mood_from_stars="3" mood_exit_happy="2" mood_exit_angry="2" off_table="10,20" off_order="0,-100"/>
  <customer02 time_appear="1" time_order="1" time_pay="1" time_mood_up="1" time_exit_happy="1" time_exit_angry="1"
              time_disappear="1" time_decrease_mood_point="1.95" mood_initial="5" mood_exit_happy="2" mood_exit_angry="2"
              off_table="10,20" off_order="0,-100"/>
  <customer03 time_appear="1" time_order="1" time_pay="1" time_mood_up="1" time_exit_happy="1" time_exit_angry="1"
              time_disappear="1" time_decrease_mood_point="1.95" mood_initial="5" mood_exit_happy="2" mood_exit_angry="2"/>
  <customer04 time_appear="0" time_order="-1" time_pay="nan" time_mood_up="inf" time_exit_happy="0"
              time_exit_angry="-5" time_disappear="0" time_decrease_mood_point="nan" mood_initial="4"/>
  <customer05 time_appear="1" time_decrease_mood_point="2" mood_initial="50"/>
  <customer06 time_appear="1" time_decrease_mood_point="2" mood_initial="-5"/>
</root>)";
// Glow phases of no time.
constexpr const char* kZeroGlowConfig = R"(<root><tables_pos/>
  <order hl_fade_in_time="0" hl_active_time="0" hl_fade_out_time="0" hl_hidden_time="0" item_scale="1">
    <graphics holder_layer="0"><cloud_glow type="sprite"/></graphics></order>
  <customer01 time_appear="0"/></root>)";

// Each event as "<table> <type> <state> <request>".
class CustomerRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        // The stations' events are not ours.
        if (sourceKind != THintCustomerEvent::kSourceKind)
            return;
        const auto& event = *static_cast<const THintCustomerEvent*>(record);
        EXPECT_EQ(0, event.first);
        events.push_back(std::to_string(event.table) + " " + std::to_string(event.type) + " " +
                         std::to_string(event.state) + " " + std::to_string(event.request));
    }
    std::vector<std::string> events;
};

class CustomerSession : public TAppLevelSession {
public:
    CustomerSession() { m_hintHolder = &recorder; }
    ~CustomerSession() override { m_hintHolder = nullptr; }
    CustomerRecorder recorder;
};

// The order glow as drawn: the alpha of the cloud's glow.
float GlowAlpha(const TCustomer& guest) {
    return guest.GetCloud()->FindElement(OC50::TString("cloud_glow"))->GetSprite()->GetDrawSpec().alpha;
}

class CustomersTest : public LevelPlayFixture {
protected:
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/c_customers.xml", kCustomerConfig);
        Add("config/items_costs.xml", "<root soda='10' fruit01='15' icecream='12'/>");
        Add("config/world01/path.xml",
            "<root points_quantity='1'><points><p x='5' y='5'><properties name='far'/></p></points></root>");
        Mount();
        ReadConfiguration();
        OC50::SetLogObserver([this](const OC50::TString& line) {
            const std::string text(line.CStr());
            // The lines about a guest as a whole, however it is marked among its line's.
            static const std::regex kGuestLine(R"(^Warning: levels/pack01\.xml: levels/level1/line[0-9]+/c(\[[^\]]*\])? <)");
            if (text.find("Warning: TCharacterHolder") != std::string::npos || std::regex_search(text, kGuestLine))
                m_warnings.emplace_back(line.CStr());
        });
    }
    void TearDown() override {
        OC50::SetLogObserver(nullptr);
        TLevelSession::DestroyInstance();
        TSpriteHolder::Destroy();
        LevelPlayFixture::TearDown();
    }

    // The level's lines inside a level of 100 s; the session is made for it.
    void StartLevel(const std::string& lines, const char* levelTime = "100") {
        TLevelSession::DestroyInstance();
        m_warnings.clear();
        SetLevelFile("<levels><level1 goal='1000' expert='2000' level_time='" + std::string(levelTime) + "'>" + lines +
                     "</level1></levels>");
        TLevelSession::SetCreator([]() -> TLevelSession* { return new CustomerSession(); });
        TLevelSession::Create();
        m_session = static_cast<CustomerSession*>(TLevelSession::GetInstance());
    }
    TCharacterHolder& Characters() { return *m_session->GetCharacterHolder(); }
    TCustomer* At(int table) { return Characters().GetTableCustomer(table); }
    std::vector<std::string>& Events() { return m_session->recorder.events; }
    // Walks a seated customer to the given waiting state the way the table station will.
    void ToMenuWait(int table) {
        FramesUntil([&] { return At(table) && At(table)->GetState() == TCustomer::kMenuWait; });
    }

    CustomerSession* m_session = nullptr;
    std::vector<std::string> m_warnings;
};

TEST_F(CustomersTest, LinesSeatTheirGuestsByArrivalTimeOneAtATimePerTable) {
    // Line 1: equal times keep file order, listed out of order they sit in time order. Line 2: a
    // later guest whose time passes while the table is taken waits its "time" after the table
    // frees. Line 3: a guest due after the table frees comes at its own time.
    StartLevel("<line1><c order_1='soda' abs_time='0.45' time='0'/><c type='1' order_1='soda' abs_time='0.05'/>"
               "<c type='2' order_1='soda' abs_time='0.45'/></line1>"
               "<line2><c order_1='soda' abs_time='0.05'/><c type='1' order_1='soda' abs_time='0.15' time='0.55'/></line2>"
               "<line3><c order_1='soda' abs_time='0.05'/><c type='1' order_1='soda' abs_time='30.05'/></line3>");
    EXPECT_EQ(3u, Characters().GetLine(0).size());
    EXPECT_EQ(0, Characters().GetCustomerCount());
    Step();
    ASSERT_NE(nullptr, At(0));
    EXPECT_EQ(3, At(0)->GetType()) << "the earliest of line 1 first, though listed second";
    EXPECT_EQ(TCustomer::kAppear, At(0)->GetState());
    EXPECT_EQ(3, Characters().GetCustomerCount());
    EXPECT_EQ(TVec2(110, 320), At(0)->GetPosition()) << "table position plus the type's offset";
    EXPECT_EQ(TVec2(110, 220), At(0)->GetCloud()->GetPosition());
    EXPECT_EQ(320, At(0)->GetLayer());

    // Send every seated guest away; then who comes next, in which frame after the removal.
    std::vector<std::string> arrivals;
    Step(5);
    Characters().DismissAll();
    for (int frame = 1; frame <= 8; ++frame) {
        Step();
        for (int table = 0; table < 3; ++table)
            if (TCustomer* customer = At(table); customer && customer->GetState() == TCustomer::kAppear &&
                                                  customer->GetStateTimer() > 0.95f) {
                arrivals.push_back(std::to_string(table) + ":" + std::to_string(customer->GetType()) + "@" +
                                   std::to_string(frame));
            }
    }
    // Table 0: both 0.45 guests were due; the first in the file (time 0) sits down in the frame
    // after the removal. Table 1: 0.55 s of frames counted from the one after the removal.
    EXPECT_EQ((std::vector<std::string>{"0:2@2", "1:3@7"}), arrivals);
    EXPECT_EQ(nullptr, At(2)) << "line 3's next guest is due at 30 s";
    Characters().DismissAll();
    const float clock = Characters().GetClock();
    const int frames = FramesUntil([&] { return At(2) != nullptr; });
    EXPECT_NEAR(30.05f, clock + 0.1f * float(frames), 0.1f) << "a guest due after the removal comes at its time";
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(CustomersTest, GuestsStillToComeHoldNoParticleEffectsUntilTheyAppear) {
    std::string line = "<line1>";
    for (int i = 0; i < 40; ++i)
        line += "<c order_1='soda' abs_time='" + std::to_string(0.05 + i) + "'/>";
    StartLevel(line + "</line1>");
    auto effectsOf = [](const TCustomer& guest) {
        int built = qzgametest::DrawnSpray(guest) != nullptr;
        for (int wave = 0; wave < 4; ++wave)
            built += guest.GetWave(wave) != nullptr;
        return built;
    };
    ASSERT_EQ(40u, Characters().GetLine(0).size());
    for (const auto& [arrival, guest] : Characters().GetLine(0))
        EXPECT_EQ(0, effectsOf(*guest)) << arrival;
    ASSERT_GT(FramesUntil([&] { return At(0) != nullptr; }), 0);
    EXPECT_EQ(5, effectsOf(*At(0)));
    EXPECT_FALSE(qzgametest::DrawnSpray(*At(0))->IsVisible());
    for (const auto& [arrival, guest] : Characters().GetLine(0))
        EXPECT_EQ(0, effectsOf(*guest)) << arrival;
}

TEST_F(CustomersTest, HoldsStopTheClockAndArrivalsAndTimeUpStopsArrivals) {
    StartLevel("<line1><c order_1='soda' abs_time='0.05'/><c order_1='soda' abs_time='0.05' time='0'/></line1>"
               "<line2><c order_1='soda' abs_time='1.05'/></line2>");
    Step();
    ASSERT_NE(nullptr, At(0));
    Characters().LockCustomers();
    const float clock = Characters().GetClock();
    Step(20);
    EXPECT_EQ(clock, Characters().GetClock());
    EXPECT_EQ(nullptr, At(1)) << "no arrival while held";
    EXPECT_EQ(TCustomer::kMenuWait, At(0)->GetState()) << "the seated guest goes on";
    Characters().DismissAll();
    Step();
    EXPECT_EQ(nullptr, At(0));
    EXPECT_EQ(0, Characters().GetCustomerCount());
    Characters().UnlockCustomers();
    Step();
    // The removal while held set no delay: the next guest comes by its passed arrival time.
    ASSERT_NE(nullptr, At(0));
    EXPECT_FALSE(At(0)->IsDelayed());
    EXPECT_EQ(nullptr, At(1));
    Step(9);
    ASSERT_NE(nullptr, At(1));

    // Time up: nobody more comes, and the level ends once the seated are gone.
    StartLevel("<line1><c order_1='soda' abs_time='0.05'/></line1><line2><c order_1='soda' abs_time='5'/></line2>");
    Step();
    m_session->EndTime();
    Step(100);
    EXPECT_EQ(nullptr, At(1));
    EXPECT_EQ(1u, Characters().GetLine(1).size());
    EXPECT_TRUE(m_session->HasLevelEnded()) << "the guest still in line holds nothing open";
}

TEST_F(CustomersTest, AVisitFromTheMenuToTheMoneyWithTheEventsTheHintsHear) {
    StartLevel("<line2><c type='1' order_1='soda' order_2='fruit01' order_3='soda' abs_time='0.05'/></line2>");
    Step();
    TCustomer* guest = At(1);
    ASSERT_NE(nullptr, guest);
    ToMenuWait(1);
    EXPECT_EQ(TCustomer::kRequestMenu, guest->GetRequest());
    EXPECT_FLOAT_EQ(1.0f, guest->GetBody()->GetDrawSpec().alpha);
    guest->TakeOrder();
    EXPECT_EQ(0, guest->GetRequest()) << "reading the menu";
    Step(10);
    ASSERT_EQ(TCustomer::kOrderWait, guest->GetState());
    EXPECT_EQ(item::kSoda, guest->GetRequest());
    EXPECT_EQ(std::vector<int32_t>{item::kSoda}, m_session->GetOrdersHolder()->GetOrders());
    EXPECT_TRUE(guest->GetNextItem()->GetSprite()->IsVisible());
    EXPECT_TRUE(guest->GetCloud()->FindElement(OC50::TString("cloud_number02"))->GetSprite()->IsVisible());
    guest->Serve();
    EXPECT_EQ(TItem::kFruit1, guest->GetRequest());
    EXPECT_FALSE(guest->GetCloud()->FindElement(OC50::TString("cloud_number02"))->GetSprite()->IsVisible());
    guest->Serve();
    guest->Serve();
    EXPECT_EQ(TCustomer::kPay, guest->GetState()) << "the last item served: paying at once";
    EXPECT_TRUE(m_session->GetOrdersHolder()->GetOrders().empty());
    guest->Serve();
    Step(10);
    ASSERT_EQ(TCustomer::kPayWait, guest->GetState());
    guest->CollectPayment();
    // The bill of the three items, which the serving outside the order wait did not raise.
    EXPECT_EQ(35, m_session->GetTaskHolder()->GetEarned());
    EXPECT_EQ(TCustomer::kMoodUp, guest->GetState()) << "type 3 cheers before it goes";
    const int frames = FramesUntil([&] { return At(1) == nullptr; });
    EXPECT_NEAR(31, frames, 2) << "mood up, happy exit and fade-out of a second each, then removed";
    EXPECT_EQ((std::vector<std::string>{"1 3 0 0", "1 3 1 4", "1 3 2 0", "1 3 3 2", "1 3 4 0", "1 3 5 5", "1 3 6 0",
                                        "1 3 7 0", "1 3 9 0"}),
              Events());
    // The waiter hears each served step: the menu, three orders brought in a row, the money.
    EXPECT_EQ("customer_appear.ogg waiter_menu_give01.ogg customer_menu_down.ogg waiter_bring01.ogg waiter_bring02.ogg "
              "waiter_bring03.ogg waiter_money_take01.ogg boy_mood_up.ogg customer_exit_happy.ogg",
              Sounds());
}

TEST_F(CustomersTest, MoodFallsWhileWaitingAndAnAngryGuestSpoilsItsNeighbours) {
    StartLevel("<line1><c order_1='soda' abs_time='0.05'/></line1><line2><c order_1='soda' abs_time='0.05'/></line2>"
               "<line4><c order_1='soda' abs_time='0.05'/></line4><line5><c order_1='soda' abs_time='0.05'/></line5>");
    ToMenuWait(0);
    ASSERT_NE(nullptr, At(4));
    EXPECT_EQ(5, At(0)->GetMood());
    // Each loses a point per 2 s of waiting; the loss to 3 warns.
    m_sounds.clear();
    Step(20);
    EXPECT_EQ(4, At(0)->GetMood());
    Step(20);
    EXPECT_EQ(3, At(0)->GetMood());
    EXPECT_EQ("customer_to_angry.ogg customer_to_angry.ogg customer_to_angry.ogg customer_to_angry.ogg", Sounds());
    // A hint holding the level timer holds the mood too.
    m_session->GetTaskHolder()->StopClock();
    Step(40);
    EXPECT_EQ(3, At(0)->GetMood());
    m_session->GetTaskHolder()->ResumeClock();
    // Tables 0 and 4 run out: table 4 takes 2 from table 3 only; table 0 takes table 1 to 0,
    // which leaves in the same frame, after it.
    At(4)->MoodDown(3);
    At(0)->MoodDown(3);
    At(1)->MoodDown(1);
    m_sounds.clear();
    Step();
    EXPECT_EQ(TCustomer::kExitAngry, At(4)->GetState());
    EXPECT_EQ(1, At(3)->GetMood());
    EXPECT_EQ(TCustomer::kMenuWait, At(3)->GetState());
    EXPECT_EQ(TCustomer::kExitAngry, At(0)->GetState());
    EXPECT_EQ(TCustomer::kExitAngry, At(1)->GetState()) << "spoiled to 0 by table 0";
    EXPECT_EQ("customer_exit_angry.ogg customer_exit_angry.ogg customer_exit_angry.ogg", Sounds());
    const int frames = FramesUntil([&] { return Characters().GetCustomerCount() == 0; });
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(m_session->GetOrdersHolder()->GetOrders().empty());
}

TEST_F(CustomersTest, WaterStarsTypesAndTheSessionsMoodKeysRaiseAndLowerTheMood) {
    StartLevel("<line1><c order_1='soda' abs_time='0.05'/></line1><line2><c type='1' order_1='soda' abs_time='0.05'/></line2>"
               "<line3><c type='2' order_1='soda' abs_time='0.05'/></line3>");
    ToMenuWait(0);
    TCustomer* tipper = At(0);
    TCustomer* cheer = At(1);
    TCustomer* plain = At(2);
    tipper->GiveWater();
    EXPECT_EQ(7, tipper->GetMood());
    EXPECT_EQ(TCustomer::kRequestMenu, tipper->GetRequest()) << "water leaves the request open";
    EXPECT_EQ(3, tipper->GetMoodFromStars());
    m_session->ChangeCustomersMood(+1);
    m_session->ChangeCustomersMood(-3);
    m_session->ChangeCustomersMood(0);
    EXPECT_EQ((std::vector<int32_t>{5, 3, 3}),
              (std::vector<int32_t>{tipper->GetMood(), cheer->GetMood(), plain->GetMood()}));
    // Tips by type and mood.
    struct TipCase {
        int32_t mood;
        int32_t extra, plain;
    };
    const TipCase tips[] = {{10, TItem::kCoinExtra, TItem::kCoinGold}, {8, TItem::kCoinExtra, TItem::kCoinSilver},
                            {6, TItem::kCoinExtra, TItem::kCoinCopper}, {4, TItem::kCoinExtra, 0},
                            {0, TItem::kCoinExtra, 0}};
    for (const TipCase& tip : tips) {
        SCOPED_TRACE(tip.mood);
        tipper->MoodDown(10);
        tipper->MoodUp(tip.mood);
        plain->MoodDown(10);
        plain->MoodUp(tip.mood);
        EXPECT_EQ(tip.extra, tipper->GetTipCoin());
        EXPECT_EQ(tip.plain, plain->GetTipCoin());
    }
    EXPECT_EQ(10, [&] { tipper->MoodUp(100); return tipper->GetMood(); }()) << "never above 10";
    plain->MoodUp(3);
    // A leaving type 3 lifts everyone seated, itself included (the level timer held, so nobody
    // loses mood meanwhile).
    m_session->GetTaskHolder()->StopClock();
    cheer->TakeOrder();
    Step(11);
    cheer->Serve();
    Step(11);
    cheer->CollectPayment();
    EXPECT_EQ((std::vector<int32_t>{10, 7, 5}),
              (std::vector<int32_t>{tipper->GetMood(), cheer->GetMood(), plain->GetMood()}));
}

TEST_F(CustomersTest, OnlyALossThatLandsOnThreeWarnsAndThePauseHoldsEveryGuest) {
    StartLevel("<line1><c order_1='soda' abs_time='0.05'/></line1>");
    ToMenuWait(0);
    TCustomer* guest = At(0);
    struct Case {
        int32_t from;
        int32_t change;
        bool warns;
    };
    const Case cases[] = {{5, -1, false}, {4, -1, true}, {5, -2, true}, {5, -3, false},
                          {2, +1, false}, {3, -1, false}, {3, 0, false}, {10, -7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.change));
        guest->MoodDown(10);
        guest->MoodUp(c.from);
        m_sounds.clear();
        if (c.change > 0)
            guest->MoodUp(c.change);
        else
            guest->MoodDown(-c.change);
        EXPECT_EQ(c.warns ? "customer_to_angry.ogg" : "", Sounds());
        EXPECT_EQ(std::clamp(c.from + c.change, 0, 10), guest->GetMood());
        EXPECT_EQ(std::clamp(guest->GetMood() - 1, 0, 9), qzgametest::DrawnMood(*guest)->GetFrame());
    }
    // Paused, the holder does nothing: no clock, no mood falls, no state changes; a click is
    // never taken by the characters.
    guest->MoodUp(10);
    m_session->SetPaused(true);
    EXPECT_TRUE(Characters().IsPaused());
    const float clock = Characters().GetClock();
    Characters().Update();
    EXPECT_EQ(clock, Characters().GetClock());
    m_session->SetPaused(false);
    EXPECT_FALSE(Characters().IsPaused());
    EXPECT_FALSE(Characters().OnClick());
    EXPECT_FALSE(Characters().UpdateHover());
    EXPECT_EQ(nullptr, Characters().GetHoveredCharacter());
}

TEST_F(CustomersTest, GameModeAndCollectionItemsShapeTheMood) {
    struct Case {
        int gameMode, item1, item2;
        float period;
        int32_t mood, penalty;
    };
    const Case cases[] = {{0, 0, 0, 1.95f, 5, 2}, {1, 0, 0, 2.925f, 5, 2}, {2, 0, 0, 2.925f, 5, 2},
                          {3, 0, 0, 1.95f, 5, 2},   {0, 3, 0, 1.95f, 8, 2},
                          {0, 0, 1, 1.95f, 5, 1}, {0, 0, 5, 1.95f, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gameMode) + " " + std::to_string(c.item1) + " " + std::to_string(c.item2));
        Prefs().SetInt("game_mode", c.gameMode, -1, false);
        SetCollectionItem(1, c.item1);
        SetCollectionItem(2, c.item2);
        StartLevel("<line1><c order_1='soda' abs_time='0.05'/></line1>");
        Step();
        ASSERT_NE(nullptr, At(0));
        EXPECT_FLOAT_EQ(c.period, At(0)->GetMoodPeriod());
        EXPECT_EQ(c.mood, At(0)->GetMood());
        EXPECT_EQ(c.penalty, At(0)->GetAngryExitPenalty());
    }
    // Without a penalty no waves start.
    ToMenuWait(0);
    At(0)->MoodDown(10);
    Step();
    EXPECT_EQ(TCustomer::kExitAngry, At(0)->GetState());
    for (int wave = 0; wave < 2; ++wave)
        EXPECT_FALSE(At(0)->GetWave(wave)->IsVisible());
}

TEST_F(CustomersTest, TheGlowPulsesWhileAQueuedStationCanServeAndEndsPhasesOfNoTimeAtOnce) {
    StartLevel("<line1><c order_1='soda' abs_time='0.05'/></line1>");
    ToMenuWait(0);
    TCustomer* guest = At(0);
    TiXmlElement none("station");
    // The waiter crawls to a station of her own, so the queue stays as it was clicked.
    TiXmlElement farPoint("station");
    farPoint.SetAttribute("control_pnt", "far");
    stationfixture::FixtureStation far(5, 1, 0, &farPoint);
    Characters().GetWaiter()->SetSpeed(0.001f);
    Characters().GetWaiter()->SetTarget(&far);
    ASSERT_FALSE(Characters().GetWaiter()->IsIdle());
    stationfixture::FixtureStation menu(6, 1, 0, &none, TCustomer::kRequestMenu);
    stationfixture::FixtureStation soda(3, 1, 0, &none, item::kSoda);
    Characters().EnqueueStation(&soda);
    EXPECT_EQ(TGlowFade::kOff, guest->GetGlowPhase()) << "soda is not what it waits for";
    Characters().EnqueueStation(&menu);
    EXPECT_EQ(1, menu.GetTaskCount());
    EXPECT_EQ(TGlowFade::kFadeIn, guest->GetGlowPhase());
    // Phases through fade in (0.2), lit (0.3), fade out (0.2), dark (0.3), fade in again.
    std::string phases;
    for (int i = 0; i < 11; ++i) {
        Step();
        phases += std::to_string(guest->GetGlowPhase());
    }
    EXPECT_EQ("01112233300", phases);
    Characters().RemoveFromQueue(&menu);
    EXPECT_EQ(TGlowFade::kFadeOut, guest->GetGlowPhase());
    Step(3);
    EXPECT_EQ(TGlowFade::kOff, guest->GetGlowPhase());
    EXPECT_EQ(0.0f, GlowAlpha(*guest));
    Characters().ReplaceInQueue(&soda, &menu);
    EXPECT_EQ(std::vector<TStation*>{&menu}, Characters().GetStationQueue());
    EXPECT_EQ(TGlowFade::kFadeIn, guest->GetGlowPhase());

    // Glow times of 0: in frames of no time every phase ends at once and no value is NaN.
    SetLevelFile("<levels/>");
    Add("config/c_customers.xml", kZeroGlowConfig);
    TResourceManager::GetInstance()->ReloadConfig();
    TCustomer zero(2, 0);
    zero.Appear();
    zero.SetGlow(true);
    for (int i = 0; i < 6; ++i) {
        zero.Update(0.0f);
        EXPECT_FALSE(std::isnan(GlowAlpha(zero)));
    }
    zero.SetGlow(false);
    zero.Update(0.0f);
    zero.Update(0.0f);
    EXPECT_FALSE(std::isnan(GlowAlpha(zero)));
}

TEST_F(CustomersTest, BadLinesAreLeftOutWithAWarningAndNothingHangs) {
    std::string lines = "<line1>";
    // Types without an element, unknown orders, times that are no numbers.
    lines += "<c type='-1' order_1='soda'/><c type='9' order_1='soda'/><c type='2147483647' order_1='soda'/>"
             "<c type='-2147483648' order_1='soda'/><c order_1='champagne'/><c/>"
             "<c order_1='soda' abs_time='nan' time='nan'/><c order_1='soda' abs_time='-5' time='-1'/>"
             "<c type='3' order_1='soda' abs_time='inf'/><c type='4' order_1='soda' abs_time='3'/>"
             "<c type='5' order_1='soda' abs_time='4'/>";
    lines += "</line1><line2>";
    for (int i = 0; i < 500; ++i)
        lines += "<c order_1='soda' abs_time='" + std::to_string(500 - i) + "' time='0'/>";
    lines += "</line2>";
    StartLevel(lines, "60");
    EXPECT_EQ(6u, m_warnings.size());
    for (const std::string& warning : m_warnings)
        EXPECT_NE(std::string::npos, warning.find("of line1")) << warning;
    // Each names the file, the element and its text.
    EXPECT_EQ("Warning: levels/pack01.xml: levels/level1/line1/c[1] <c type=\"-1\" order_1=\"soda\"/>: customer 1 of "
              "line1 has type \"-1\", which has no element in config/c_customers.xml; not built",
              m_warnings[0]);
    EXPECT_EQ("Warning: levels/pack01.xml: levels/level1/line1/c[5] <c order_1=\"champagne\"/>: customer 5 of line1 "
              "orders nothing the game knows; not built",
              m_warnings[4]);
    EXPECT_EQ(5u, Characters().GetLine(0).size());
    EXPECT_EQ(500u, Characters().GetLine(1).size());
    // The non-finite arrival and the -5 one read 0 (named), in document order.
    EXPECT_EQ(0.0f, Characters().GetLine(0).begin()->first);
    // Durations of 0, below 0 and no number: every timed state ends; a mood of 50 and of -5.
    // Clicks at 1,000 a second and the waiter's calls in every state change nothing else.
    int frames = 0;
    while (!m_session->HasLevelEnded() && frames < 2000) {
        for (int click = 0; click < 100; ++click)
            m_session->OnMouseDown(OC50::TPoint(100 + click, 300));
        for (int table = 0; table < 2; ++table)
            if (TCustomer* customer = At(table)) {
                // The table's calls as the waiter's visits make them, in and out of turn.
                if (frames % 7 == 0)
                    customer->Serve();
                if (frames % 17 == 0)
                    customer->GiveWater();
                if (frames % 9 == 0 && customer->GetRequest() == TCustomer::kRequestMenu)
                    customer->TakeOrder();
                if (frames % 5 == 0 && customer->GetRequest() == TCustomer::kRequestMoney)
                    customer->CollectPayment();
                customer->SetGlow(frames % 3 == 0);
                if (frames % 13 == 0)
                    Characters().LockCustomers();
                if (frames % 13 == 5)
                    Characters().UnlockCustomers();
            }
        Step();
        ++frames;
    }
    EXPECT_TRUE(m_session->HasLevelEnded()) << "every guest's visit ends and the level with it";
}

TEST_F(CustomersTest, AMissingConfigurationOrLevelLeavesTheLinesEmptyWithOneWarning) {
    Add("config/c_customers.xml", "<root/>");
    TResourceManager::GetInstance()->ReloadConfig();
    StartLevel("<line1><c order_1='soda'/></line1>");
    ASSERT_EQ(1u, m_warnings.size()) << "tables_pos";
    EXPECT_NE(std::string::npos, m_warnings[0].find("tables_pos"));
    EXPECT_TRUE(Characters().GetLine(0).empty());
    EXPECT_EQ(TVec2(0, 0), Characters().GetTablePosition(0));
    m_warnings.clear();
    TLevelSession::DestroyInstance();
    Add("config/c_customers.xml", kCustomerConfig);
    TResourceManager::GetInstance()->ReloadConfig();
    StoreLevelNumber(0);
    StartLevel("<line1><c order_1='soda'/></line1>");
    EXPECT_TRUE(Characters().GetLine(0).empty());
    EXPECT_EQ(TVec2(100, 300), Characters().GetTablePosition(0));
}

TEST_F(CustomersTest, StatesParseByName) {
    const char* const names[] = {"appear", "menu_wait", "menu_read", "order_wait", "pay", "pay_wait",
                                 "mood_up", "exit_happy", "exit_angry", "disappear"};
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(i, TCustomer::ParseState(OC50::TString(names[i])));
    for (const char* other : {"", "Appear", "none", "disappear "})
        EXPECT_EQ(10, TCustomer::ParseState(OC50::TString(other)));
}

} // namespace customerstest
