// The tutorial hints' conditions and actions: a condition element offered one event (satisfied or
// not, by a table of elements and events), what each element reads (time modes, wildcards for
// unknown names, bad numbers), the first polls without a level, the time conditions polled in a
// running fixture level (a delay on the UI timer under a game pause, the level's elapsed and
// remaining time), and the actions read from their elements and executed on the fixture level's
// holders. Station polls and station actions need a dressed level: HintGameTest has them.
#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/LevelFixture.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_tables.h"
#include "game/screens/hints/THintAction.h"
#include "game/screens/hints/THintCondition.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TStation.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hintconditionstest {

using qzgametest::LevelFixture;

constexpr const char* kHintLevel = "<levels><level1 goal='100' expert='150' max_bonus='5' level_time='60'/></levels>";

// The element of the text, built into a condition (or action) while the document lives.
template <class T>
std::unique_ptr<T> Make(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    return std::make_unique<T>(document.RootElement());
}

using TOffer = std::function<void(THintCondition&)>;

TOffer Customer(int32_t table, int32_t type, int32_t state, int32_t request) {
    return [=](THintCondition& c) {
        const THintCustomerEvent event(0, table, type, state, request);
        c.OnObjectEvent(THintCustomerEvent::kSourceKind, &event);
    };
}
TOffer Monkey(int32_t slot, int32_t state) {
    return [=](THintCondition& c) {
        const THintMonkeyEvent event(0, slot, state);
        c.OnObjectEvent(THintMonkeyEvent::kSourceKind, &event);
    };
}
TOffer Waiter(int32_t item) {
    return [=](THintCondition& c) {
        const THintWaiterEvent event(0, item);
        c.OnObjectEvent(THintWaiterEvent::kSourceKind, &event);
    };
}
TOffer Station(int32_t index, int32_t kind, int32_t taskState) {
    return [=](THintCondition& c) {
        const THintStationEvent event(0, index, kind, taskState, 0);
        c.OnObjectEvent(THintStationEvent::kSourceKind, &event);
    };
}
TOffer Item(int32_t kind, int32_t state) {
    return [=](THintCondition& c) {
        const THintItemEvent event(0, kind, state);
        c.OnObjectEvent(THintItemEvent::kSourceKind, &event);
    };
}
TOffer TaskCompleted() {
    return [](THintCondition& c) { c.OnObjectEvent(6, nullptr); };
}
TOffer NoRecord(int32_t kind) {
    return [=](THintCondition& c) { c.OnObjectEvent(kind, nullptr); };
}

class HintConditionsTest : public LevelFixture {};

// Each element offered one event, without any poll.
TEST_F(HintConditionsTest, AnElementAndAnEventGiveSatisfiedOrNot) {
    const int32_t gold = GetItemKindByName("coin_gold");
    struct TCase {
        const char* element;
        TOffer offer;
        bool satisfied;
    };
    const TCase cases[] = {
        // Only the state: any customer entering it, at any table, with any request.
        {"<customer state='order_wait'/>", Customer(3, 1, TCustomer::kOrderWait, item::kSoda), true},
        {"<customer state='order_wait'/>", Customer(3, 1, TCustomer::kPayWait, item::kSoda), false},
        {"<customer index='2' state='pay_wait'/>", Customer(2, 0, TCustomer::kPayWait, 0), true},
        {"<customer index='2' state='pay_wait'/>", Customer(1, 0, TCustomer::kPayWait, 0), false},
        {"<customer type='1' order='fruit01'/>", Customer(0, 1, TCustomer::kMenuWait, item::kFruit01), true},
        {"<customer type='1' order='fruit01'/>", Customer(0, 1, TCustomer::kMenuWait, item::kSoda), false},
        {"<customer type='1' order='fruit01'/>", Customer(0, 2, TCustomer::kMenuWait, item::kFruit01), false},
        // A state name its parser does not know matches every state; so does an unknown order.
        {"<customer state='ORDER_WAIT'/>", Customer(4, 2, TCustomer::kExitHappy, 0), true},
        {"<customer order='fruit99'/>", Customer(4, 2, TCustomer::kExitHappy, item::kSoda), true},
        // A table no level has is never matched.
        {"<customer index='99'/>", Customer(4, 2, TCustomer::kAppear, 0), false},
        {"<customer/>", Monkey(0, TMonkey::kAppear), false},
        {"<customer/>", NoRecord(THintCustomerEvent::kSourceKind), false},
        {"<monkey/>", Monkey(1, TMonkey::kDisappear), true},
        {"<monkey index='0' state='appear'/>", Monkey(0, TMonkey::kAppear), true},
        {"<monkey index='0' state='appear'/>", Monkey(1, TMonkey::kAppear), false},
        {"<monkey index='0' state='appear'/>", Monkey(0, TMonkey::kOrderWait), false},
        {"<waiter item='fruit01'/>", Waiter(item::kFruit01), true},
        {"<waiter item='fruit01'/>", Waiter(item::kSoda), false},
        {"<waiter/>", Waiter(item::kSoda), true},
        {"<station type='blender' action_state='finished'/>", Station(2, kBlender, TStation::kFinished), true},
        {"<station type='blender' action_state='finished'/>", Station(2, kBlender, TStation::kStarted), false},
        {"<station type='blender' action_state='finished'/>", Station(0, kTree01, TStation::kFinished), false},
        {"<station index='1'/>", Station(1, kCooler, TStation::kEnqueued), true},
        // Stations send no item, so a station pattern with one is never met by an event.
        {"<station type='tree01' item='fruit01'/>", Station(0, kTree01, TStation::kFinished), false},
        {"<item state='collected'/>", Item(gold, TItem::kCollected), true},
        {"<item state='collected'/>", Item(gold, TItem::kProduced), false},
        {"<item item='coin_gold'/>", Item(gold, TItem::kExpired), true},
        {"<item item='coin_gold'/>", Item(item::kSoda, TItem::kExpired), false},
        {"<task_completed/>", TaskCompleted(), true},
        {"<task_completed/>", Waiter(item::kSoda), false},
        {"<time/>", TaskCompleted(), false},
        {"<weather/>", NoRecord(7), false},
        {"<weather/>", Waiter(item::kSoda), false},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<THintCondition> condition = Make<THintCondition>(c.element);
        c.offer(*condition);
        EXPECT_EQ(c.satisfied, condition->IsSatisfied()) << c.element;
        // Satisfied stays satisfied; a later event that does not match changes nothing.
        Waiter(item::kIce)(*condition);
        EXPECT_EQ(c.satisfied, condition->IsSatisfied()) << c.element << ", then another event";
    }
}

// What the elements read: the time modes in their order of precedence, bad numbers as 0, and the
// wildcard of every field left out or named with a name that is not known.
TEST_F(HintConditionsTest, ElementsReadTheirModesWildcardsAndBadNumbers) {
    struct TTimeCase {
        const char* element;
        int32_t mode;
        float elapsed, remaining, delay;
    };
    const TTimeCase times[] = {
        {"<time time_elapsed='30' time_remaining='10' delay='5'/>", THintTimeCondition::kElapsed, 30, 0, 0},
        {"<time time_elapsed='' time_remaining='10' delay='5'/>", THintTimeCondition::kRemaining, 0, 10, 0},
        {"<time delay='2.5'/>", THintTimeCondition::kDelay, 0, 0, 2.5f},
        {"<time/>", THintTimeCondition::kDelay, 0, 0, 0},
        {"<time delay='-1'/>", THintTimeCondition::kDelay, 0, 0, -1},
        {"<time delay='1e39'/>", THintTimeCondition::kDelay, 0, 0, 3600},
        {"<time time_elapsed='nan'/>", THintTimeCondition::kElapsed, 0, 0, 0},
        {"<time time_remaining='inf'/>", THintTimeCondition::kRemaining, 0, 0, 0},
    };
    for (const TTimeCase& c : times) {
        std::unique_ptr<THintCondition> condition = Make<THintCondition>(c.element);
        ASSERT_EQ(THintCondition::kTime, condition->GetKind()) << c.element;
        const THintTimeCondition* time = condition->GetRecord<THintTimeCondition>();
        ASSERT_NE(nullptr, time) << c.element;
        EXPECT_EQ(c.mode, time->mode) << c.element;
        EXPECT_EQ(c.elapsed, time->elapsed) << c.element;
        EXPECT_EQ(c.remaining, time->remaining) << c.element;
        EXPECT_EQ(c.delay, time->delay) << c.element;
    }

    const auto customerCondition = Make<THintCondition>("<customer state='order_wait'/>");
    const THintCustomerEvent* customer = customerCondition->GetRecord<THintCustomerEvent>();
    ASSERT_NE(nullptr, customer);
    EXPECT_EQ((std::vector<int32_t>{0, 5, 11, TCustomer::kOrderWait, 0}),
              (std::vector<int32_t>{customer->first, customer->table, customer->type, customer->state,
                                    customer->request}));
    const auto stationCondition = Make<THintCondition>("<station type='nonsense' action_state='boiling' item='fruit99'/>");
    const THintStationEvent* station = stationCondition->GetRecord<THintStationEvent>();
    ASSERT_NE(nullptr, station);
    EXPECT_EQ((std::vector<int32_t>{0, -1, 34, 4, 0}),
              (std::vector<int32_t>{station->first, station->index, station->kind, station->taskState,
                                    station->itemKind}));
    const auto monkeyCondition = Make<THintCondition>("<monkey index='1' state='dancing'/>");
    const THintMonkeyEvent* monkey = monkeyCondition->GetRecord<THintMonkeyEvent>();
    ASSERT_NE(nullptr, monkey);
    EXPECT_EQ(1, monkey->monkey);
    EXPECT_EQ(THintMonkeyEvent::kAnyState, monkey->state);
    const auto itemCondition = Make<THintCondition>("<item item='soda'/>");
    const THintItemEvent* itemRecord = itemCondition->GetRecord<THintItemEvent>();
    ASSERT_NE(nullptr, itemRecord);
    EXPECT_EQ(item::kSoda, itemRecord->itemKind);
    EXPECT_EQ(THintItemEvent::kAnyState, itemRecord->state);
    EXPECT_EQ(THintCondition::kOther, Make<THintCondition>("<weather/>")->GetKind());
    EXPECT_EQ(THintCondition::kTaskCompleted, Make<THintCondition>("<task_completed/>")->GetKind());
    EXPECT_EQ(THintCondition::kOther, THintCondition(nullptr).GetKind());
}

// One poll each, without a level: what decides by itself is met, what asks the level is not, and
// the event kinds are never polled.
TEST_F(HintConditionsTest, TheFirstPollWithoutALevel) {
    const std::pair<const char*, bool> cases[] = {
        {"<time/>", true},
        {"<time delay='-1'/>", true},
        {"<time delay='nan'/>", true},
        // Held to an hour, the most a number of a hint means.
        {"<time delay='1e39'/>", false},
        {"<time delay='2.5'/>", false},
        // A condition of no kind (a misspelt one) is never met: its hint waits.
        {"<weather/>", false},
        {"<time time_elapsed='1'/>", false},
        {"<time time_remaining='1000'/>", false},
        {"<customer index='2' state='pay_wait'/>", false},
        {"<monkey index='0'/>", false},
        {"<station type='tree01' item='fruit01'/>", false},
        {"<waiter/>", false},
        {"<waiter item='fruit01'/>", false},
        {"<item/>", false},
        {"<task_completed/>", false},
    };
    Frame(100);
    for (const auto& [element, satisfied] : cases) {
        std::unique_ptr<THintCondition> condition = Make<THintCondition>(element);
        condition->Update();
        EXPECT_EQ(satisfied, condition->IsSatisfied()) << element;
        // Set by hand, a condition holds without being polled; set back, it is polled again.
        condition->SetSatisfied(true);
        condition->Update();
        EXPECT_TRUE(condition->IsSatisfied()) << element << ", set";
        condition->SetSatisfied(false);
        condition->Update();
        EXPECT_EQ(satisfied, condition->IsSatisfied()) << element << ", set back";
    }
}

// The time conditions in a running level: a delay counts UI time, also while the game is paused;
// the elapsed and remaining times compare with the level's clock.
TEST_F(HintConditionsTest, TimeConditionsInALevelCountUiTimeAndReadTheLevelClock) {
    SetLevelFile(kHintLevel);
    TLevelSession::SetCreator(&TAppLevelSession::Make);
    TLevelSession::Create();
    TAppLevelSession& session = *TAppLevelSession::Get();
    TTaskHolder& tasks = *session.GetTaskHolder();
    ASSERT_EQ(60.0f, tasks.GetLevelTime());

    std::unique_ptr<THintCondition> delay = Make<THintCondition>("<time delay='2.5'/>");
    TGlobals::GetInstance()->SetGamePause(true);
    float ui = 0.0f;
    for (int frame = 0; frame < 100 && !delay->IsSatisfied(); ++frame) {
        Frame(50);
        ui += TGlobals::GetInstance()->GetUITimer().GetDelta();
        delay->Update();
    }
    TGlobals::GetInstance()->SetGamePause(false);
    EXPECT_TRUE(delay->IsSatisfied());
    EXPECT_NEAR(2.5f, ui, 0.051f);

    std::unique_ptr<THintCondition> elapsed = Make<THintCondition>("<time time_elapsed='30'/>");
    std::unique_ptr<THintCondition> remaining = Make<THintCondition>("<time time_remaining='10'/>");
    const std::pair<float, std::string> clock[] = {{60, "no no"}, {30.5f, "no no"}, {30, "yes no"},
                                                   {10.5f, "yes no"}, {10, "yes yes"}, {-5, "yes yes"}};
    for (const auto& [left, expected] : clock) {
        tasks.SetTimeLeft(left);
        elapsed->Update();
        remaining->Update();
        EXPECT_EQ(expected, std::string(elapsed->IsSatisfied() ? "yes" : "no") + " " +
                                (remaining->IsSatisfied() ? "yes" : "no"))
            << "time left " << left;
    }
}

// The names of the action kinds; each action's parameters; each action's effect on the fixture
// level's holders.
TEST_F(HintConditionsTest, ActionsReadTheirElementsAndActOnTheLevel) {
    const char* const names[] = {"lock_customers",   "unlock_customers",   "lock_timer",     "unlock_timer",
                                 "set_timer",        "lock_object",        "unlock_object",  "lock_all_objects",
                                 "unlock_all_objects", "lock_all_items",   "unlock_all_items"};
    for (int32_t kind = 0; kind < 11; ++kind)
        EXPECT_EQ(kind, ParseHintActionKind(names[kind])) << names[kind];
    for (const char* other : {"", "dance", "LOCK_TIMER", "lock_customers "})
        EXPECT_EQ(THintAction::kNoHintAction, ParseHintActionKind(other)) << other;

    struct TObjectCase {
        const char* element;
        int32_t kind, index;
    };
    const TObjectCase objects[] = {
        {"<lock_object type='cooler'/>", kCooler, -1},
        {"<unlock_object type='tree01' index='1'/>", kTree01, 1},
        {"<lock_object type='nonsense'/>", 34, -1},
        {"<lock_object index=''/>", 34, -1},
    };
    for (const TObjectCase& c : objects) {
        const auto action = Make<THintAction>(c.element);
        ASSERT_NE(nullptr, action->GetObjectParams()) << c.element;
        EXPECT_EQ(c.kind, action->GetObjectParams()->kind) << c.element;
        EXPECT_EQ(c.index, action->GetObjectParams()->index) << c.element;
        EXPECT_EQ(nullptr, action->GetTimerParams()) << c.element;
    }

    SetLevelFile(kHintLevel);
    TLevelSession::SetCreator(&TAppLevelSession::Make);
    TLevelSession::Create();
    TAppLevelSession& session = *TAppLevelSession::Get();
    TTaskHolder& tasks = *session.GetTaskHolder();
    TCharacterHolder& characters = *session.GetCharacterHolder();
    TItemHolder& items = *session.GetItemHolder();
    auto state = [&] {
        char time[32];
        std::snprintf(time, sizeof time, "%.2f", tasks.GetTimeLeft());
        return std::string("customers ") + (characters.AreCustomersHeld() ? "held" : "free") + ", monkeys " +
               (characters.AreMonkeysHeld() ? "held" : "free") + ", clock " +
               (tasks.IsClockStopped() ? "stopped" : "running") + ", items " + (items.IsLocked() ? "locked" : "free") +
               ", time " + time;
    };
    const std::pair<const char*, const char*> steps[] = {
        {"<lock_customers/>", "customers held, monkeys held, clock running, items free, time 60.00"},
        {"<lock_timer/>", "customers held, monkeys held, clock stopped, items free, time 60.00"},
        {"<lock_all_items/>", "customers held, monkeys held, clock stopped, items locked, time 60.00"},
        {"<set_timer time='12.5'/>", "customers held, monkeys held, clock stopped, items locked, time 12.50"},
        {"<dance/>", "customers held, monkeys held, clock stopped, items locked, time 12.50"},
        {"<unlock_customers/>", "customers free, monkeys free, clock stopped, items locked, time 12.50"},
        {"<unlock_timer/>", "customers free, monkeys free, clock running, items locked, time 12.50"},
        {"<unlock_all_items/>", "customers free, monkeys free, clock running, items free, time 12.50"},
        {"<set_timer time='-50'/>", "customers free, monkeys free, clock running, items free, time 0.00"},
        {"<set_timer time='nan'/>", "customers free, monkeys free, clock running, items free, time 0.00"},
        {"<set_timer time='7'/>", "customers free, monkeys free, clock running, items free, time 7.00"},
        {"<set_timer time='1e39'/>", "customers free, monkeys free, clock running, items free, time 3600.00"},
        {"<set_timer time='3600'/>", "customers free, monkeys free, clock running, items free, time 3600.00"},
        {"<set_timer time='abc'/>", "customers free, monkeys free, clock running, items free, time 0.00"},
        {"<set_timer/>", "customers free, monkeys free, clock running, items free, time 0.00"},
    };
    // A time outside 0 to an hour, or no number, is held to it with one line; none for the rest.
    std::vector<std::string> warnings;
    OC50::SetLogObserver([&warnings](const OC50::TString& line) {
        const std::string text = line.CStr();
        // Named with the element, whose text holds "set_timer time=".
        if (text.find("set_timer time \"") != std::string::npos)
            warnings.push_back(text.substr(text.find("set_timer time \"")));
    });
    ClearWarningsOnce();
    for (const auto& [element, expected] : steps) {
        Make<THintAction>(element)->Execute();
        EXPECT_EQ(expected, state()) << element;
    }
    OC50::SetLogObserver(nullptr);
    EXPECT_EQ((std::vector<std::string>{
                  "set_timer time \"-50\" is outside 0 to 3600 s; 0 is used",
                  "set_timer time \"nan\" is outside 0 to 3600 s; 0 is used",
                  "set_timer time \"1e39\" is outside 0 to 3600 s; 3600 is used",
                  "set_timer time \"abc\" is outside 0 to 3600 s; 0 is used",
              }),
              warnings);
    // Without a level an action has nothing to act on.
    TLevelSession::DestroyInstance();
    for (const char* name : names)
        Make<THintAction>(std::string("<") + name + "/>")->Execute();
}

} // namespace hintconditionstest
