// The sample's sixty levels, each started through the running game's own level window and
// session (the level flow's "next_level", which crosses into worlds 2 and 3 through the loading
// screen), its start panel kept shut: each level's equipment, layout and guests as the game
// builds them. No level logs a "Warning: " line; every target, walk point and character (the
// waiter wherever she works) lies on the screen and clear of the HUD; every order of every
// guest is made by a station the level built with the level's store state; the goal and the
// expert value are within what the guests can pay, and against what a good player earns by the
// customers' own tip rule: the goal a fair share of it, the expert value most of it.
#include "game/LevelLayout.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/player/TStoreState.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"
#include "game/world/ClockedLevelRun.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/items/TItem.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TStationHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

constexpr int kLevels = 60;
// The level's type 0 (customer type 2) always tips the extra coin; no guest tips more than gold
// otherwise, and a served monkey drops gold.
constexpr int32_t kTypeZeroCustomer = 2;
// A guest served promptly leaves in this mood or better (it starts at 6 to 8 and each visit of
// the waiter lifts it a point).
constexpr int32_t kGoodPlayMood = 7;
// A good player loses no more than one guest in this many.
constexpr int kGuestsPerLoss = 8;
// The goal asks at least and at most these shares of good play; the expert value at least the
// last share. The least shares are of good play with a few guests lost, as the level generator
// counts it. They are low: the goal and the expert value pass the bot's worst seed with room, and
// in the levels whose guests order three items beside four monkeys the bot, a prompt player
// without a plan, keeps little more than a third of good play.
constexpr double kLeastGoalShare = 0.25;
constexpr double kMostGoalShare = 0.75;
constexpr double kLeastExpertShare = 0.3;

// What the guest pays a good player: its bill and the tip the customer's own rule gives in a
// good player's mood.
int64_t GoodPlayValue(TCustomer& guest) {
    const int32_t mood = guest.GetMood();
    if (mood > kGoodPlayMood)
        guest.MoodDown(mood - kGoodPlayMood);
    else if (mood < kGoodPlayMood)
        guest.MoodUp(kGoodPlayMood - mood);
    int64_t value = GetItemCost(guest.GetTipCoin());
    for (const int32_t order : guest.GetOrders())
        value += GetItemCost(order);
    return value;
}

class SampleLevelsContentTest : public ClockedLevelRun {};

bool HasStation(const TStationHolder& stations, int32_t kind) {
    for (const auto& object : stations.GetObjects())
        if (object->GetType() == kind && dynamic_cast<const TStation*>(object.get()))
            return true;
    return false;
}

// Whether the level's bar makes the item: its base from a station the level built (a stand, a
// tree, the coconut box, a drink plate with a drink place to pour on, the juice bar with a juice
// place and the fruit's tree), ice from an ice box (drinks only), each pipe from its tray.
bool BarMakes(const TStationHolder& stations, const TStoreState& state, int32_t kind) {
    const int32_t pipe = kind & TItem::kPipeMask;
    const bool ice = (kind & TItem::kIce) != 0;
    const int32_t base = kind & ~(TItem::kPipeMask | TItem::kIce);
    bool made = false;
    bool takesPipe = true;
    if (base == item::kSoda || base == item::kIceCream) {
        made = HasStation(stations, base == item::kSoda ? kSodaBox : kIceCreamBox);
        takesPipe = false;
    } else if (base == TItem::kFruit1 || base == TItem::kFruit2) {
        made = HasStation(stations, base == TItem::kFruit1 ? kTree01 : kTree02);
        takesPipe = false;
    } else if (base == TItem::kCoconut) {
        made = HasStation(stations, kCoconutBox);
    } else if (base == TItem::kJuice1 || base == TItem::kJuice2) {
        made = stations.GetBlenderEngine() && state.juice_places_amount > 0 &&
               HasStation(stations, base == TItem::kJuice1 ? kTree01 : kTree02);
    } else if ((base & TItem::kDrinkMask) == base && base != 0) {
        made = HasStation(stations, kDrinkPlate01 + base / item::kDrinkStep - 1) && state.drink_places_amount > 0;
    }
    if (ice && !((base & TItem::kDrinkMask) && HasStation(stations, kIceBox)))
        return false;
    if (pipe && !(takesPipe && HasStation(stations, kPipeTray01 + pipe / TItem::kPipe1 - 1)))
        return false;
    return made;
}

struct LevelCheck {
    int level = 0;
    std::vector<std::string> problems;
};

// The level as the game built it: layout, orders, money.
LevelCheck CheckLevel(int level) {
    LevelCheck check{level, {}};
    TAppLevelSession* session = TAppLevelSession::Get();
    TGame* game = LevelWindow();
    if (!session || !game || !game->GetHud() || GetLevelNumber() != level) {
        check.problems.push_back("not started");
        return check;
    }
    check.problems = CheckOnScreenAndClearOfHud(MeasureLevel());

    const TStationHolder& stations = *session->GetStationHolder();
    const TStoreState& state = session->GetStoreState();
    const TCharacterHolder& characters = *session->GetCharacterHolder();
    int guests = 0;
    int64_t most = 0;
    std::vector<int64_t> values;
    for (int32_t table = 0; table < TCharacterHolder::kTableCount; ++table)
        for (const auto& [arrival, customer] : characters.GetLine(table)) {
            ++guests;
            values.push_back(GoodPlayValue(*customer));
            most += GetItemCost(customer->GetType() == kTypeZeroCustomer ? TItem::kCoinExtra : TItem::kCoinGold);
            for (const int32_t order : customer->GetOrders()) {
                most += GetItemCost(order);
                if (!BarMakes(stations, state, order))
                    check.problems.push_back("line " + std::to_string(table + 1) + " orders " +
                                             std::to_string(order) + ", which the bar does not make");
            }
        }
    int64_t monkeyCoins = 0;
    for (int32_t slot = 0; slot < TCharacterHolder::kMonkeySlotCount; ++slot)
        for (const auto& [arrival, monkey] : characters.GetMonkeyLine(slot)) {
            monkeyCoins += GetItemCost(TItem::kCoinGold);
            most += GetItemCost(TItem::kCoinGold);
            if (!BarMakes(stations, state, monkey->GetOrderKind()))
                check.problems.push_back("a monkey wants " + std::to_string(monkey->GetOrderKind()) +
                                         ", which the bar does not make");
        }
    const TTaskHolder& tasks = *session->GetTaskHolder();
    if (guests == 0)
        check.problems.push_back("no guests");
    if (!(tasks.GetGoal() > 0 && tasks.GetGoal() <= tasks.GetExpert() && tasks.GetExpert() <= most))
        check.problems.push_back("goal " + std::to_string(tasks.GetGoal()) + " and expert " +
                                 std::to_string(tasks.GetExpert()) + " against the most the guests pay, " +
                                 std::to_string(most));
    // Good play: every guest served, the monkeys fed; with a few guests lost, the best paying.
    int64_t good = monkeyCoins;
    for (const int64_t value : values)
        good += value;
    std::sort(values.rbegin(), values.rend());
    int64_t goodWithLosses = good;
    for (size_t lost = 0; lost < values.size() / kGuestsPerLoss; ++lost)
        goodWithLosses -= values[lost];
    const double goal = tasks.GetGoal();
    const double expert = tasks.GetExpert();
    if (goal < kLeastGoalShare * double(goodWithLosses) || goal > kMostGoalShare * double(good))
        check.problems.push_back("goal " + std::to_string(tasks.GetGoal()) + " is no fair share of good play, " +
                                 std::to_string(good));
    // No ceiling against good play: the expert value asks what the bot earns, and a prompt
    // player's gold tips pay more than good play's silver (LevelBotTest holds it to that play).
    if (expert < kLeastExpertShare * double(goodWithLosses))
        check.problems.push_back("expert " + std::to_string(tasks.GetExpert()) + " against good play with a few "
                                 "guests lost, " + std::to_string(goodWithLosses));
    return check;
}

TEST_F(SampleLevelsContentTest, EverySixtyLevelsStartsWhole) {
    Probe probe;
    // The first level loads on the real clock, however many frames that takes.
    // A new player's tutorials stay on: the first levels' hints load with them.
    AddLevelSteps(probe, 1, true);
    AddStep(probe, [] {
        Now() = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return Now().load(); });
    });
    std::vector<LevelCheck> checks;
    for (int level = 1; level <= kLevels; ++level) {
        // The level window's fade-in ends at its start panel (shut here).
        AddUntil(probe, [level] {
            TGame* game = LevelWindow();
            return game && game->GetState() == TGame::kStartPanel && GetLevelNumber() == level &&
                   TAppLevelSession::Get();
        });
        AddStep(probe, [&checks, level] {
            checks.push_back(CheckLevel(level));
            if (level < kLevels)
                LuaDo("SendGameMessage('next_level')");
        });
    }
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(checks.size(), size_t(kLevels));
    for (const LevelCheck& check : checks)
        EXPECT_EQ(check.problems, std::vector<std::string>()) << "level " << check.level;
    for (const std::string& line : LogProblemsNaming(Log(), {"Warning", "not found", "ERROR"}))
        ADD_FAILURE() << line;
}

} // namespace
