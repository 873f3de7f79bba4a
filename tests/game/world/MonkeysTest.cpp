// Monkeys in a running level session: when each of a monkey line comes, its walk to its place,
// its wait (the patience held while the waiter walks to its table or the clock is stopped, game
// mode and collection), the feeding through its table with the coin, the task, the trophy counter
// and the combo, the angry exit that counts nothing, the hint events, the glow, and the files and
// level lines it must survive.
#include "core/foundation/log.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintMonkeyEvent.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TAnimSpriteHL.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/LevelPlayFixture.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TMonkeyTable.h"
#include "game/world/items/TOrdersHolder.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace monkeystest {

using OC50::TVec2;
using qzgametest::LevelPlayFixture;

// Patience 10 s (12 and 20 with the collection), a cloud whose glow has a child of its own.
constexpr const char* kMonkeyConfig = R"(<root bbox="-20,-40;20,-40;20,0;-20,0" hl_alpha="0.5" shadow_offset="0,2"
    shadow_layer="-1" speed="100" time_stand="10" time_stand_upg01="12" time_stand_upg02="20" off_order="0,-80">
  <order item_scale="0.8" item_offset="0,-5" hl_fade_in_time="0.25" hl_active_time="0.35" hl_fade_out_time="0.45"
         hl_hidden_time="0.35" item_blink_factor="0.2" order_blink_factor="0.1">
    <graphics holder_layer="0" alpha_state="hidden" alpha_fade_in_time="0.2" alpha_fade_out_time="0.2">
      <cloud_glow type="sprite" alpha="0"><ring type="sprite"/></cloud_glow>
      <cloud_order type="sprite"><order_timer type="sprite"/></cloud_order>
    </graphics>
  </order>
</root>)";

// Each entry point lies 100 px from monkey place 1; the waiter walks 300 px to it past entry 4.
constexpr const char* kMonkeyPath = R"(<root points_quantity="7"><points>
  <p x="700" y="600"><properties name="character_start"/></p>
  <p x="700" y="300"><properties name="monkey_place01"/></p>
  <p x="800" y="300"><properties name="monkey_point01"/></p>
  <p x="600" y="300"><properties name="monkey_point02"/></p>
  <p x="700" y="200"><properties name="monkey_point03"/></p>
  <p x="700" y="400"><properties name="monkey_point04"/></p>
  <p x="300" y="300"><properties name="monkey_place02"/></p></points>
  <links><l p1="1" p2="2"/><l p1="1" p2="3"/><l p1="1" p2="4"/><l p1="1" p2="5"/><l p1="5" p2="0"/>
  <l p1="1" p2="6"/></links></root>)";

// At 100 px a second, distances on the path read as seconds. From character_start to monkey place
// 1 is 300 px, so 3 s. Place 2 lies another 400 px along the link between points 1 and 6, so 7 s.
// The walking tests count frames on this, so a change of speed or of a point shifts their limits.
constexpr const char* kMonkeyWaiter = R"(<root bbox="-20,-80;20,-80;20,0;-20,0" speed="100" time_cut_coconut="0.5"
    time_burn_salute="1" time_stand_range="1,2" num_stand_animations="1">
  <items scale="0.5" pos101="0,-100" pos201="-20,-100" pos202="20,-100"/></root>)";

// The place is the name of a path point and ties the table to it, so it must match a name in
// kMonkeyPath. The box is small: at 700,260 it ends at y 270, so a hit at 700,290 can only come
// from the monkey's own figure, which reaches from y 260 to 300.
std::string MonkeyTableFile(const char* place, const char* position) {
    return std::string("<root><lvl1 position='") + position + "' layer='250' bbox='-30,-10;30,-10;30,10;-30,10' "
           "control_pnt='" + place + "'><graphics holder_layer='0'><table type='sprite'/></graphics></lvl1></root>";
}

// Each event as "<monkey> <state>".
class MonkeyRecorder : public THintEvents {
public:
    // The kind is checked before the cast because the record arrives as a bare pointer; read as
    // the wrong type it would give garbage. Events of other kinds are dropped without a trace.
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        if (sourceKind != THintMonkeyEvent::kSourceKind)
            return;
        const auto& event = *static_cast<const THintMonkeyEvent*>(record);
        // This runs inside the game's frame, so a failure is reported in whichever test is
        // stepping at that moment.
        EXPECT_EQ(0, event.first);
        events.push_back(std::to_string(event.monkey) + " " + std::to_string(event.state));
    }
    // In the order they were sent. The list belongs to the recorder and so to one session; a new
    // level starts with an empty one.
    std::vector<std::string> events;
};

// Puts the recorder in the place of the session's hint holder, so that the events the game sends
// to the hints end up in a list the tests can compare.
class MonkeySession : public TAppLevelSession {
public:
    MonkeySession() { m_hintHolder = &recorder; }
    // The recorder is a member and is destroyed before the base class destructor runs. Clearing
    // the pointer first keeps the base from finding a dangling one.
    ~MonkeySession() override { m_hintHolder = nullptr; }
    MonkeyRecorder recorder;
};

// The tests follow one pattern: SetUp writes the files, StartLevel builds a session from a level
// line, and Step or FramesUntil runs it in frames of 0.1 s. Between frames the tests read the
// monkey, its table, the waiter and the recorded events directly.
class MonkeysTest : public LevelPlayFixture {
protected:
    // The files go in before Mount, and ReadConfiguration comes after both, since it makes the
    // resource manager again from what is mounted. The log is watched last, so lines written while
    // the configuration loads are not gathered.
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/c_monkey.xml", kMonkeyConfig);
        Add("config/c_waiter.xml", kMonkeyWaiter);
        Add("config/c_customers.xml", "<root><tables_pos/></root>");
        Add("config/items_costs.xml", "<root fruit01='15' soda='10'/>");
        Add("config/world01/o_item.xml", "<root><lvl1 live_time='100'/></root>");
        Add("config/world01/path.xml", kMonkeyPath);
        Add("config/world01/o_monkeytable01.xml", MonkeyTableFile("monkey_place01", "700,260"));
        Add("config/world01/o_monkeytable02.xml", MonkeyTableFile("monkey_place02", "300,260"));
        Mount();
        ReadConfiguration();
        // The lines about a monkey of a line as a whole (not about one of its values), however the
        // monkey is marked among its line's.
        static const std::regex kMonkeyLine(R"(^Warning: levels/pack01\.xml: levels/level1/monkey_line[12]/monkey(\[[^\]]*\])? <)");
        // A prefix counts only at the very start of the line. The colon after TCharacter keeps out
        // other classes whose names begin the same way. The callback holds this fixture, so it has
        // to be taken off before the fixture goes, which EndLevelPlay does in TearDown.
        OC50::SetLogObserver([this](const OC50::TString& line) {
            const std::string text(line.CStr());
            if (text.rfind("Warning: TMonkey", 0) == 0 || text.rfind("Warning: TCharacterHolder", 0) == 0 ||
                text.rfind("Warning: TCharacter:", 0) == 0 || std::regex_search(text, kMonkeyLine))
                m_warnings.push_back(text);
        });
    }
    // The session ends while the base fixture's files still stand, so its destructor runs in the
    // surroundings it was built in.
    void TearDown() override {
        EndLevelPlay();
        LevelPlayFixture::TearDown();
    }

    // A level of `seconds` with the store words and the monkey lines given.
    void StartLevel(const std::string& lines, const std::string& words = "waiter_tray_capacity='2'",
                    const char* seconds = "100") {
        // The old session goes first, so that whatever it logs or plays while ending is cleared
        // with the rest and the lists hold the new level alone. Pointers to monkeys, tables or the
        // waiter taken before this call are dead after it.
        TLevelSession::DestroyInstance();
        m_warnings.clear();
        m_sounds.clear();
        // The monkey lines are inserted as raw XML. The task asks for 3 fed monkeys, so a single
        // feeding moves its count to 1 without completing it.
        SetLevelFile(std::string("<levels><level1 goal='1000' expert='2000' level_time='") + seconds + "' " + words +
                     "><tasks monkey_catered='3'/>" + lines + "</level1></levels>");
        // The creator has to be set before Create. The cast below is unchecked and holds because
        // this creator returns a MonkeySession.
        TLevelSession::SetCreator([]() -> TLevelSession* { return new MonkeySession(); });
        TLevelSession::Create();
        m_session = static_cast<MonkeySession*>(TLevelSession::GetInstance());
    }
    TCharacterHolder& Characters() { return *m_session->GetCharacterHolder(); }
    TWaiter& Waiter() { return *Characters().GetWaiter(); }
    // Null while nobody occupies the slot, which is the case before an arrival and again after the
    // monkey has walked out. The tests use this as their sign that it has gone.
    TMonkey* Monkey(int slot = 0) { return Characters().GetMonkey(slot); }
    // The index counts from 0, so Table(0) is the one from o_monkeytable01.xml at monkey place 1.
    // Null if the level has no such table.
    TMonkeyTable* Table(int index) {
        for (const auto& object : m_session->GetStationHolder()->GetObjects())
            if (object->GetType() == kMonkeyTable && object->GetIndex() == index)
                return dynamic_cast<TMonkeyTable*>(object.get());
        return nullptr;
    }
    std::vector<std::string>& Events() { return m_session->recorder.events; }
    // Gives -1 when the level has no task under key 4, so an expected 0 proves that the task is
    // there and has counted nothing. The key is looked up first because at() throws on a missing
    // one.
    int32_t MonkeyTask() {
        const auto& tasks = m_session->GetTaskHolder()->GetTasks();
        return tasks.count(4) ? tasks.at(4).current : -1;
    }
    // Tells whether the kind is on order in the level, not by whom. The tests that use it have a
    // single monkey, so there the answer is about that monkey.
    bool Ordered(int32_t kind) {
        const auto& orders = m_session->GetOrdersHolder()->GetOrders();
        return std::find(orders.begin(), orders.end(), kind) != orders.end();
    }
    // Until slot 0's monkey waits at its place.
    void ToOrderWait() {
        // The slot is tested before the state because it stays empty until the monkey is due. With
        // kOneMonkey the wait starts after about 2.1 s, 1.05 s until it is due and 1 s for its 100
        // px, well inside the 100 frames (10 s).
        ASSERT_GT(FramesUntil([&] { return Monkey() && Monkey()->GetState() == TMonkey::kOrderWait; }, 100), 0);
    }

    // Not owned: the session belongs to TLevelSession, which destroys it in StartLevel or
    // EndLevelPlay. Null until the first StartLevel.
    MonkeySession* m_session = nullptr;
};

// Due at 1.05 s: strictly after the 11th frame of 0.1 s, whatever the sum's rounding.
constexpr const char* kOneMonkey = "<monkey_line1><monkey abs_time='1.05' order='fruit01' time='2'/></monkey_line1>";

TEST_F(MonkeysTest, AMonkeyComesAtItsTimeWaitsAndIsFedThroughItsTable) {
    // The trophy counter is static and outlives a session, so it is set to 0 for the counts below
    // to mean this level.
    TTrophyHolder::SetMonkeyCounter(0);
    StartLevel(kOneMonkey);
    ASSERT_EQ(1u, Characters().GetMonkeyLine(0).size());
    // The pointer stays good when the monkey comes, because the same object passes from the line
    // to the slot, as checked below. It must not be used once the slot is empty again.
    TMonkey* waiting = Characters().GetMonkeyLine(0).begin()->second.get();
    EXPECT_EQ(TMonkey::kNotCome, waiting->GetState());
    EXPECT_FALSE(waiting->GetRootSprite()->IsVisible());
    EXPECT_FALSE(Table(0)->HitTest(waiting->GetPosition())) << "no monkey sits at the table yet";
    Step(10);
    EXPECT_EQ(nullptr, Monkey());
    Step(1);
    ASSERT_EQ(waiting, Monkey());
    EXPECT_EQ(1, Characters().GetMonkeyCount());
    EXPECT_EQ(TMonkey::kAppear, waiting->GetState());
    EXPECT_TRUE(waiting->GetRootSprite()->IsVisible());
    EXPECT_EQ(item::kFruit01, waiting->GetOrderKind());
    EXPECT_EQ(0, waiting->GetWantedItem()) << "it wants nothing on its way";
    EXPECT_FALSE(Ordered(item::kFruit01));
    ToOrderWait();
    EXPECT_EQ(TVec2(700, 300), waiting->GetPosition());
    EXPECT_EQ(300, waiting->GetLayer());
    // The place 700,300 plus the configured off_order of 0,-80.
    EXPECT_EQ(TVec2(700, 220), waiting->GetCloud()->GetPosition());
    EXPECT_EQ(item::kFruit01, waiting->GetWantedItem());
    EXPECT_TRUE(Ordered(item::kFruit01));
    EXPECT_EQ(TCharacter::kDown, waiting->GetDirectionCode());
    // FramesUntil stops in the frame in which the state changes, and that frame takes nothing off
    // the patience. Frame counts from here on therefore start at the full 10 s.
    EXPECT_FLOAT_EQ(10.0f, waiting->GetTimer()) << "full when the wait starts";
    // Over its figure its table is hit, and the monkey lights.
    EXPECT_TRUE(Table(0)->HitTest(TVec2(700, 290)));
    // HitTest does more than answer: a hit lights the cloud, and a later miss by the same table
    // puts the light out. The order of these calls matters for that reason.
    EXPECT_TRUE(waiting->GetCloud()->IsHighlighted());
    EXPECT_FALSE(Table(1)->HitTest(TVec2(700, 290)));
    EXPECT_FALSE(Table(0)->HitTest(TVec2(10, 10)));
    EXPECT_FALSE(waiting->GetCloud()->IsHighlighted());
    Table(0)->Lock();
    EXPECT_FALSE(Table(0)->HitTest(TVec2(700, 290)));
    Table(0)->Unlock();
    // The waiter brings its fruit: it glows from the moment she carries it.
    Waiter().TakeItem(item::kFruit01);
    // Switches the glow without a frame passing, so the phase is read at its very beginning and no
    // patience has run off yet.
    Characters().UpdateHighlights();
    EXPECT_EQ(TGlowFade::kFadeIn, waiting->GetGlow().GetPhase());
    Table(0)->OnClick();
    const float patience = waiting->GetTimer();
    // 300 px at 100 px a second; its patience holds all the way.
    Step(29);
    EXPECT_EQ(TMonkey::kOrderWait, waiting->GetState());
    EXPECT_FLOAT_EQ(patience, waiting->GetTimer());
    // The 29 frames before covered 290 of the 300 px, so she arrives on about the next one. The
    // limit of 5 leaves room for rounding and for the handover.
    ASSERT_GT(FramesUntil([&] { return waiting->GetState() == TMonkey::kDisappear; }, 5), 0);
    EXPECT_EQ(0, Waiter().GetTrayCount());
    EXPECT_EQ(TWaiter::kComboOrder, Waiter().GetComboAction());
    EXPECT_EQ(1, Waiter().GetComboCount());
    EXPECT_EQ(1, MonkeyTask());
    EXPECT_EQ(1, TTrophyHolder::GetMonkeyCounter());
    EXPECT_FALSE(Ordered(item::kFruit01));
    EXPECT_EQ(0, waiting->GetWantedItem());
    // The gold coin lands in the bar; the monkey walks 100 px out and is gone.
    ASSERT_GT(FramesUntil([&] {
                  // The item holder can still be empty while the coin is on its way, hence the
                  // null check.
                  TItem* first = m_session->GetItemHolder()->GetFirstItem();
                  return first && first->GetType() == TItem::kCoinGold;
              }, 50),
              0);
    ASSERT_GT(FramesUntil([&] { return Monkey() == nullptr; }, 30), 0);
    EXPECT_EQ(0, Characters().GetMonkeyCount());
    // The second number is the state as the hints count it: 1 appear, 0 order_wait, 2 disappear.
    EXPECT_EQ((std::vector<std::string>{"0 1", "0 0", "0 2"}), Events());
    const std::string sounds = Sounds();
    // The two names must stand side by side, so a sound played between the walk in and the order
    // would fail here. The next check looks for a second move sound after the order, the one of
    // the walk out.
    EXPECT_NE(std::string::npos, sounds.find("monkey_move.ogg monkey_order.ogg"));
    EXPECT_NE(std::string::npos, sounds.find("monkey_move.ogg", sounds.find("monkey_order.ogg")));
    EXPECT_EQ(std::string::npos, Sounds().find("monkey_exit_angry"));
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(MonkeysTest, AnUnfedMonkeyLeavesAngryWithAnEmptyBarAndNothingCounted) {
    TTrophyHolder::SetMonkeyCounter(0);
    StartLevel(kOneMonkey);
    ToOrderWait();
    TMonkey* monkey = Monkey();
    Step(50);
    EXPECT_NEAR(5.0f, monkey->GetTimer(), 1e-3f);
    // About 50 more frames use up the remaining 5 s; 60 allows for rounding.
    ASSERT_GT(FramesUntil([&] { return monkey->GetState() == TMonkey::kDisappear; }, 60), 0);
    EXPECT_LE(monkey->GetTimer(), 0.0f);
    EXPECT_EQ(0, monkey->GetWantedItem());
    EXPECT_FALSE(Ordered(item::kFruit01));
    EXPECT_NE(std::string::npos, Sounds().find("monkey_exit_angry.ogg monkey_move.ogg"));
    ASSERT_GT(FramesUntil([&] { return Monkey() == nullptr; }, 30), 0);
    // The task exists with a count of 0; a level without it would give -1.
    EXPECT_EQ(0, MonkeyTask());
    EXPECT_EQ(0, TTrophyHolder::GetMonkeyCounter());
    EXPECT_TRUE(m_session->GetItemHolder()->IsEmpty()) << "no coin";
    EXPECT_EQ(TWaiter::kComboNone, Waiter().GetComboAction());
    // The same events as for a fed monkey: the hints hear that it leaves, not whether it was fed.
    EXPECT_EQ((std::vector<std::string>{"0 1", "0 0", "0 2"}), Events());
    // A table visit with nothing it wants finishes without feeding anyone.
    Waiter().TakeItem(item::kFruit01);
    // Starts the table's task directly, without a walk. The fruit must still be on the tray
    // afterwards, as there is nobody to take it.
    Table(0)->StartTask();
    EXPECT_EQ(1, Waiter().GetTrayCount());
}

TEST_F(MonkeysTest, PatienceHoldsWhileTheWaiterWalksToItsTableOrTheClockStandsAndFollowsModeAndCollection) {
    struct Case {
        const char* name;
        const char* timeStand;  // replaces the configuration's
        int gameMode;
        int collection3;
        int walkTo;  // the monkey table the waiter is sent to, -1 none
        bool clockStopped;
        float patience;
        // A negative value marks a case without patience: the monkey still reaches its wait, and
        // must leave in the very next frame.
        float after2s;  // the timer 2 s into the wait
    };
    // Game modes 1 and 2 both give one and a half times the configured patience: 10 becomes 15 and
    // 20 becomes 30. Modes 0 and 3 leave it as it is. Collection grade 2 takes time_stand_upg02,
    // 20 s, in place of time_stand. A grade whose attribute is missing gives 0 and does not fall
    // back to time_stand.
    const Case cases[] = {
        {"plain", "10", 0, 0, -1, false, 10.0f, 8.0f},
        {"game mode 2 and 20 s", "20", 2, 0, -1, false, 30.0f, 28.0f},
        {"game mode 1, the casual mode", "10", 1, 0, -1, false, 15.0f, 13.0f},
        {"an unknown game mode plays the usual times", "10", 3, 0, -1, false, 10.0f, 8.0f},
        {"collection grade 2", "10", 0, 2, -1, false, 20.0f, 18.0f},
        {"collection grade 3 has no attribute", "10", 0, 3, -1, false, 0.0f, -1.0f},
        {"collection grade 9 has none either", "10", 0, 9, -1, false, 0.0f, -1.0f},
        {"the waiter walks to its table", "10", 0, 0, 0, false, 10.0f, 10.0f},
        {"the waiter walks to the other table", "10", 0, 0, 1, false, 10.0f, 8.0f},
        {"the clock stands", "10", 0, 0, -1, true, 10.0f, 10.0f},
        {"no patience", "0", 0, 0, -1, false, 0.0f, -1.0f},
        {"patience below 0 is 0", "-5", 0, 0, -1, false, 0.0f, -1.0f},
        {"patience no number", "nan", 0, 0, -1, false, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string config(kMonkeyConfig);
        // 15 is the length of the searched text. With its value included the search cannot land on
        // the _upg attributes.
        config.replace(config.find("time_stand=\"10\""), 15, std::string("time_stand=\"") + c.timeStand + "\"");
        Add("config/c_monkey.xml", config);
        // The file, the game mode and the collection are all changed before StartLevel, because
        // the level builds its monkeys when it is created.
        TResourceManager::GetInstance()->ReloadConfig();
        Prefs().SetInt("game_mode", c.gameMode, -1, false);
        SetCollectionItem(3, c.collection3);
        StartLevel("<monkey_line1><monkey abs_time='0' order='fruit01'/></monkey_line1>");
        ToOrderWait();
        TMonkey* monkey = Monkey();
        // 3 s to table 1, 7 s to table 2: she is still on her way 2 s later.
        if (c.walkTo >= 0)
            Table(c.walkTo)->OnClick();
        // GetPatience is the full length of the wait, GetTimer what is left of it.
        EXPECT_FLOAT_EQ(c.patience, monkey->GetPatience());
        if (c.clockStopped)
            m_session->GetTaskHolder()->StopClock();
        if (c.after2s < 0.0f) {
            Step();
            EXPECT_EQ(TMonkey::kDisappear, monkey->GetState()) << "out of patience at once";
            continue;
        }
        Step(20);
        EXPECT_EQ(TMonkey::kOrderWait, monkey->GetState());
        EXPECT_NEAR(c.after2s, monkey->GetTimer(), 1e-3f);
    }
    // The game mode and the collection are not part of the session, so they are put back by hand
    // for whatever runs next.
    Prefs().SetInt("game_mode", 0, -1, false);
    SetCollectionItem(3, 0);
}

TEST_F(MonkeysTest, TheGlowFadesInAndOutInTurnAndKeepsItsBrightnessAcrossATurn) {
    StartLevel(kOneMonkey);
    ToOrderWait();
    TMonkey* monkey = Monkey();
    // A reference into the monkey, so each read below sees the state after the latest step.
    const TOrderGlow& glow = monkey->GetGlow();
    // Despite the variable's name this is the cloud_glow element. The element called ring in the
    // configuration is its child, used at the end of the test.
    TSpriteSystemElement* ring = monkey->GetCloud()->FindElement(OC50::TString("cloud_glow"));
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(TGlowFade::kOff, glow.GetPhase());
    // Phase, brightness and timer after each step: a switch, or a frame of 0.1 s. The times are
    // 0.25 in, 0.35 lit, 0.45 out, 0.35 dark; after a switch the brightness is what the new
    // fade's timer stands for.
    struct Stage {
        int switchTo;  // -1: a frame
        int phase;
        float value;
        float timer;
    };
    // A turn keeps the brightness and works out a new timer from it. At 0.4 the fade out gets 0.4
    // * 0.45 = 0.18 s; at 0.177778 the fade in gets 0.25 * (1 - 0.177778) = 0.205556 s. A phase
    // that runs out hands no remainder on: from 0.005556 the next frame goes to lit with its full
    // 0.35. The configured times end in half a frame, so no phase ends exactly on a frame and
    // rounding cannot shift the table.
    const Stage stages[] = {
        {1, TGlowFade::kFadeIn, 0.0f, 0.25f},
        {-1, TGlowFade::kFadeIn, 0.4f, 0.15f},
        // Off during the fade in: the fade out goes on from the same brightness.
        {0, TGlowFade::kFadeOut, 0.4f, 0.18f},
        {-1, TGlowFade::kFadeOut, 0.177778f, 0.08f},
        // On again during the fade out: so does the fade in.
        {1, TGlowFade::kFadeIn, 0.177778f, 0.205556f},
        {-1, TGlowFade::kFadeIn, 0.577778f, 0.105556f},
        {-1, TGlowFade::kFadeIn, 0.977778f, 0.005556f},
        {-1, TGlowFade::kLit, 1.0f, 0.35f},
        {-1, TGlowFade::kLit, 1.0f, 0.25f},
        {-1, TGlowFade::kLit, 1.0f, 0.15f},
        {-1, TGlowFade::kLit, 1.0f, 0.05f},
        {-1, TGlowFade::kFadeOut, 1.0f, 0.45f},
        {-1, TGlowFade::kFadeOut, 0.777778f, 0.35f},
        {-1, TGlowFade::kFadeOut, 0.555556f, 0.25f},
        {-1, TGlowFade::kFadeOut, 0.333333f, 0.15f},
        {-1, TGlowFade::kFadeOut, 0.111111f, 0.05f},
        {-1, TGlowFade::kDark, 0.0f, 0.35f},
        {-1, TGlowFade::kDark, 0.0f, 0.25f},
        {-1, TGlowFade::kDark, 0.0f, 0.15f},
        {-1, TGlowFade::kDark, 0.0f, 0.05f},
        {-1, TGlowFade::kFadeIn, 0.0f, 0.25f},
        {-1, TGlowFade::kFadeIn, 0.4f, 0.15f},
        // Off for good: the fade out, then off.
        {0, TGlowFade::kFadeOut, 0.4f, 0.18f},
        {-1, TGlowFade::kFadeOut, 0.177778f, 0.08f},
        {-1, TGlowFade::kOff, 0.0f, 0.0f},
    };
    const auto ringAlpha = [ring] { return ring->GetSprite()->GetDrawSpec().alpha; };
    // The first matrix entry is the horizontal scale the item is drawn with.
    const auto itemScale = [monkey] { return monkey->GetOrderItem()->GetSprite()->GetDrawSpec().matrix[0].x; };
    int index = 0;
    for (const Stage& stage : stages) {
        SCOPED_TRACE("stage " + std::to_string(index++));
        if (stage.switchTo >= 0)
            monkey->SetGlow(stage.switchTo == 1);
        else
            Step();
        EXPECT_EQ(stage.phase, glow.GetPhase());
        EXPECT_NEAR(stage.timer, glow.GetTimer(), 1e-4f);
        float value = glow.GetValue();
        // Right after a switch the brightness is worked out from the timer and not read from
        // GetValue. A fade out with 0.18 of 0.45 left stands for 0.4, a fade in with 0.205556 of
        // 0.25 left for 0.177778.
        if (stage.switchTo >= 0)
            value = stage.phase == TGlowFade::kFadeOut ? glow.GetTimer() / 0.45f : 1.0f - glow.GetTimer() / 0.25f;
        EXPECT_NEAR(stage.value, value, 1e-4f);
        if (stage.switchTo < 0 && stage.phase != TGlowFade::kOff) {
            EXPECT_NEAR(stage.value, ringAlpha(), 1e-4f);
            // The pulse is added to item_scale, not multiplied with it: at full brightness the
            // item is drawn at 0.8 + 0.2 = 1.0.
            EXPECT_NEAR(0.8f + 0.2f * stage.value, itemScale(), 1e-4f);
        }
    }
    // The loop leaves out the off phase, so the resting look is checked here: no glow and the
    // plain item_scale.
    EXPECT_FLOAT_EQ(0.0f, ringAlpha());
    EXPECT_FLOAT_EQ(0.8f, itemScale());
    // The glow's swell reaches the ring inside it.
    monkey->SetGlow(true);
    // The fade in of 0.25 s needs three frames, and the third one ends it at full brightness. The
    // scale is then 1 + 1 * 0.1, from order_blink_factor.
    Step(3);
    ASSERT_EQ(TGlowFade::kLit, glow.GetPhase());
    EXPECT_NEAR(1.1f, ring->GetChildren().front()->GetSprite()->GetDrawSpec().matrix[0].x, 1e-4f);
}

TEST_F(MonkeysTest, GlowTimesOfNoneOrNoNumberSwitchAtOnceAndHugePulsesStayNumbers) {
    for (const char* times : {"0", "nan", "-1"}) {
        SCOPED_TRACE(times);
        std::string config(kMonkeyConfig);
        for (const char* name : {"hl_fade_in_time=\"0.25\"", "hl_active_time=\"0.35\"", "hl_fade_out_time=\"0.45\"",
                                 "hl_hidden_time=\"0.35\""}) {
            const std::string attribute(name);
            // Keeps the attribute up to its opening quote and puts the new value in, so
            // hl_active_time="0.35" becomes hl_active_time="nan".
            config.replace(config.find(attribute), attribute.size(),
                           attribute.substr(0, attribute.find('"') + 1) + times + "\"");
        }
        config.replace(config.find("item_blink_factor=\"0.2\""), 23, "item_blink_factor=\"1e30\"");
        config.replace(config.find("order_blink_factor=\"0.1\""), 24, "order_blink_factor=\"1e30\"");
        Add("config/c_monkey.xml", config);
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel(kOneMonkey);
        ToOrderWait();
        TMonkey* monkey = Monkey();
        monkey->SetGlow(true);
        // SetGlow has already entered the fade in, phase 0, so the first digit is the lit phase
        // after it. A phase without length still lasts one frame; the glow does not run through
        // several of them at once.
        std::string phases;
        for (int frame = 0; frame < 6; ++frame) {
            Step();
            phases += std::to_string(monkey->GetGlow().GetPhase());
            EXPECT_TRUE(std::isfinite(monkey->GetGlow().GetTimer()));
            EXPECT_TRUE(std::isfinite(monkey->GetGlow().GetValue()));
        }
        // Each frame ends the phase it is in: lit, fade out, dark, fade in ...
        EXPECT_EQ("123012", phases);
        monkey->SetGlow(false);
        Step();
        EXPECT_EQ(TGlowFade::kOff, monkey->GetGlow().GetPhase());
        // Turning round half way through a fade of no time.
        monkey->SetGlowPhase(TGlowFade::kFadeOut);
        // A turn converts the timer from one fade's length to the other's. With lengths of 0 or
        // nan a plain division would give no number, and that would stay in the timer for the
        // frames after it.
        monkey->SetGlowPhase(TGlowFade::kFadeIn);
        EXPECT_TRUE(std::isfinite(monkey->GetGlow().GetTimer()));
        monkey->SetGlowPhase(TGlowFade::kFadeOut);
        EXPECT_TRUE(std::isfinite(monkey->GetGlow().GetTimer()));
    }
}

TEST_F(MonkeysTest, MissingPartsOfTheConfigurationAreNamedOnceAndTheMonkeyStillComesAndGoes) {
    struct Case {
        const char* name;
        std::string config;
        const char* warning;
    };
    const std::string full(kMonkeyConfig);
    // Cuts from the first match of the start to the end of the next closing text, children
    // included. The space in "<order " matters, as it keeps the search from meaning "<order_timer
    // ".
    const auto without = [&full](const std::string& from, const std::string& to) {
        std::string text = full;
        const size_t at = text.find(from);
        return text.erase(at, text.find(to, at) + to.size() - at);
    };
    // Each case expects exactly one line, about the outermost part that is missing. Without
    // "order" the graphics, the timer and the glow are gone as well, but they are not reported on
    // top.
    const Case cases[] = {
        {"no root", "<other/>",
         "Warning: TMonkey: config/c_monkey.xml has no \"root\" element; the monkey goes without it"},
        {"no order", without("<order ", "</order>"),
         "Warning: TMonkey: config/c_monkey.xml has no \"order\" element; the monkey goes without it"},
        {"no graphics", without("<graphics ", "</graphics>"),
         "Warning: TMonkey: config/c_monkey.xml has no \"graphics\" in \"order\"; the monkey goes without it"},
        {"no order_timer", without("<order_timer ", "/>"),
         "Warning: TMonkey: config/c_monkey.xml has no \"order_timer\" in its cloud; the monkey goes without it"},
        {"no cloud_glow", without("<cloud_glow ", "</cloud_glow>"),
         "Warning: TMonkey: config/c_monkey.xml has no \"cloud_glow\" in its cloud; the monkey goes without it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add("config/c_monkey.xml", c.config);
        TResourceManager::GetInstance()->ReloadConfig();
        StartLevel(kOneMonkey);
        // Compared before the first frame, so the warning must come while the level is built. The
        // list is then emptied, and the check at the end covers what running adds.
        EXPECT_EQ(std::vector<std::string>{c.warning}, m_warnings);
        m_warnings.clear();
        // Without a configuration it arrives at once (no speed) and runs out of patience (0).
        Waiter().TakeItem(item::kFruit01);
        ASSERT_GT(FramesUntil([&] { return Monkey() != nullptr; }, 20), 0);
        // Lighting and hit testing are called directly on the monkey, since these use the cloud
        // and the glow that some cases lack.
        Monkey()->SetGlow(true);
        Monkey()->HitTest(Monkey()->GetPosition());
        // 40 s, enough for the walk in, a wait of 10 s and the walk out.
        Step(400);
        EXPECT_TRUE(Monkey() == nullptr || Monkey()->GetState() != TMonkey::kNotCome);
        EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
    }
}

TEST_F(MonkeysTest, LongEqualAndNegativeLinesUnknownOrdersAndMissingPointsAreSurvived) {
    // Patience below 0: each monkey walks in, leaves at once and walks out, one after another.
    std::string config(kMonkeyConfig);
    config.replace(config.find("time_stand=\"10\""), 15, "time_stand=\"-5\"");
    // At 1000 px a second the 100 px between an entry point and the place take a single frame,
    // which keeps fifty visits short.
    config.replace(config.find("speed=\"100\""), 11, "speed=\"1000\"");
    Add("config/c_monkey.xml", config);
    std::string path(kMonkeyPath);
    // Takes one of the four entry points away by giving it a name of the same length that is not
    // an entry point's.
    path.replace(path.find("monkey_point03"), 14, "monkey_pointXX");
    Add("config/world01/path.xml", path);
    TResourceManager::GetInstance()->ReloadConfig();
    std::string line = "<monkey_line1>";
    // The arrival times are just -3 and 5, 25 monkeys each, so equal times must not replace one
    // another in the line; the size of 50 below proves it.
    for (int i = 0; i < 50; ++i)
        line += std::string("<monkey abs_time='") + (i % 2 ? "-3" : "5") + "' order='fruit01' time='" +
                (i % 3 ? "0" : "-1") + "'/>";
    line += "</monkey_line1><monkey_line2><monkey abs_time='nan' order='lobster'/><monkey order=''/>"
            "<monkey abs_time='1e30' order='soda'/></monkey_line2>";
    // The level lasts 1000 s and the run at most 500 s, so the level's time cannot end before the
    // line does.
    StartLevel(line, "waiter_tray_capacity='2'", "1000");
    EXPECT_EQ(50u, Characters().GetMonkeyLine(0).size());
    // The unknown and the empty order are refused. The soda monkey is kept, but its time of 1e30
    // never comes, so it does not count among those present at the end.
    EXPECT_EQ(1u, Characters().GetMonkeyLine(1).size());
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: levels/pack01.xml: levels/level1/monkey_line2/monkey[1] <monkey abs_time=\"nan\" "
                  "order=\"lobster\"/>: monkey 1 of monkey_line2 orders \"lobster\", which the game does not know; "
                  "not built",
                  "Warning: levels/pack01.xml: levels/level1/monkey_line2/monkey[2] <monkey order=\"\"/>: monkey 2 of "
                  "monkey_line2 orders \"\", which the game does not know; not built"}),
              m_warnings);
    int arrivals = 0;
    const int frames = FramesUntil(
        [&] {
            arrivals = int(std::count(Events().begin(), Events().end(), "0 1"));
            // A monkey leaves the line when it comes, so both conditions are needed: the line is
            // already empty while the last one is still in its slot.
            return Characters().GetMonkeyLine(0).empty() && Monkey() == nullptr;
        },
        5000);
    EXPECT_GT(frames, 0);
    EXPECT_EQ(50, arrivals);
    EXPECT_EQ(0, Characters().GetMonkeyCount());
    // At most one monkey at a time in a slot: each arrival follows the last one's exit.
    std::string last;
    // The first character is the monkey's slot. Two equal events in a row would mean a state
    // entered twice, such as a second arrival before the first monkey had left.
    for (const std::string& event : Events())
        if (event[0] == '0') {
            EXPECT_NE(last, event) << "two in a row";
            last = event;
        }
}

TEST_F(MonkeysTest, HeldMonkeysDoNotComeDismissedOnesGoAndALevelWithoutTimeLeftHasNone) {
    StartLevel(kOneMonkey);
    Characters().LockMonkeys();
    Step(20);
    EXPECT_EQ(nullptr, Monkey());
    EXPECT_GT(Characters().GetClock(), 1.9f) << "the clock runs on";
    Characters().UnlockMonkeys();
    // Its time of 1.05 s passed while monkeys were held. It is not lost but comes in the first
    // frame after the release.
    Step();
    ASSERT_NE(nullptr, Monkey());
    // Dismissing does not take the monkey out at once: it still counts until the next frame
    // removes it, and it goes without passing through the disappear state.
    Characters().DismissAll();
    EXPECT_EQ(1, Characters().GetMonkeyCount());
    Step();
    EXPECT_EQ(nullptr, Monkey());
    EXPECT_EQ(0, Characters().GetMonkeyCount());
    EXPECT_EQ((std::vector<std::string>{"0 1"}), Events()) << "no exit states";
    // Once the time is up no monkey comes.
    StartLevel(kOneMonkey, "waiter_tray_capacity='2'", "1");
    // The level ends at 1 s, just before the monkey is due at 1.05 s. It stays in its line for all
    // 3 s.
    Step(30);
    EXPECT_EQ(nullptr, Monkey());
    EXPECT_EQ(1u, Characters().GetMonkeyLine(0).size());
}

TEST_F(MonkeysTest, StateNamesOfTheHints) {
    // 3 is the answer for a name the hints do not know. The comparison minds upper and lower case,
    // and "not_come" is among the unknown ones although the monkey itself has such a state.
    const std::pair<const char*, int32_t> names[] = {
        {"order_wait", 0}, {"appear", 1}, {"disappear", 2}, {"", 3}, {"Appear", 3}, {"not_come", 3}};
    for (const auto& [name, state] : names)
        EXPECT_EQ(state, TMonkey::ParseState(OC50::TString(name))) << name;
}

} // namespace monkeystest
