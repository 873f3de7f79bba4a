// The road through the stores as a player with tutorials on travels it, every screen through
// its own buttons (cheat keys only end a level or a mini-game early): the level-4 store's
// tutorial and a purchase, Start, level 4 won, the mini-game before level 5 and back to the bar,
// the level-5 store whose hint leads to the antiquary, the collections' tutorial buying the first
// bronze, Back, Start, level 5 won, chapter 2 skipped, and the level-6 store. At each store the
// money is the levels' scores less what was bought; nothing logs a warning or a Lua error.
#include "core/shell/TPrefsDB.h"
#include "core/windows/TWindow.h"
#include "game/GameRun.h"
#include "game/app/TGame.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"
#include "game/screens/collections/TCollections.h"
#include "game/screens/store/TPanelBuy.h"
#include "game/screens/store/TPriceTag.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/hints/TTimedHint.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace storeroadtest {

using namespace qzgametest;

// A click at the centre of the named window of the top modal; false while there is none.
bool Press(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    if (!window || !window->IsEnabledAndVisible())
        return false;
    const OC50::TRect r = window->GetGlobalRect();
    SendClick(r.left + r.GetWidth() / 2, r.top + r.GetHeight() / 2);
    return true;
}

// A step that presses the window once it is there and takes clicks.
std::function<bool()> PressWhenThere(const char* name) {
    return [name] { return Press(name); };
}

bool Shown(const TTimedHint* hint) {
    return hint && hint->GetPanel() && hint->GetPanel()->GetState() == TPanelHint::kShown;
}

std::string Running(const TTimedHint* hint) { return hint ? hint->GetName().CStr() : ""; }

int ScoresUpTo(int level) {
    int sum = 0;
    for (int i = 1; i <= level; ++i)
        sum += GetLevelScore(i);
    return sum;
}

class StoreRoadTest : public GameRun {
protected:
    // The level's start panel's Play, then the goal reached and the time ended, then the result
    // panel's Next.
    static void AddLevelWon(Probe& probe) {
        probe.steps.push_back([] { return LevelWindow() && Press("play"); });
        probe.steps.push_back([] { return LevelWindow()->GetState() == TGame::kPlaying; });
        AddStep(probe, [] {
            SendKey('G');
            SendKey('Y');
        });
        probe.steps.push_back(PressWhenThere("next"));
    }
    // The store's record: its level and whether the money is the scores of the levels before it
    // less the second drink place, when it was bought.
    void AddStoreRecord(Probe& probe, bool placeBought) {
        probe.steps.push_back([this, placeBought] {
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            if (!holder || !TopModalChild("btn_start"))
                return false;
            const int level = GetLevelNumber();
            const int expected = ScoresUpTo(level - 1) - (placeBought ? GetStorePrice(kDrinkPlace, 1, 1) : 0);
            m_seen.push_back("store " + std::to_string(level) + ": money " +
                             (holder->GetMoney() == expected ? std::string("as earned less bought")
                                                             : std::to_string(holder->GetMoney()) + " where " +
                                                                   std::to_string(expected) + " was due"));
            return true;
        });
    }

    // From the main menu, with levels 1-3 as a player left them (won, scored, some piasters from
    // their tasks) and the tutorials on (a run before may have switched them off), the way the
    // game goes to the level-4 store.
    static void EnterTheLevelFourStore(Probe& probe) {
        probe.afterInit = [] { SetCheats(); };
        probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
        AddStep(probe, [] {
            TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("tutorialsoff", 0, -2, false);
            for (int level = 1; level <= 3; ++level) {
                SetLevelScore(300, level);
                RecordLevelResult(1, level);
            }
            SetPiastersNumber(6);
            SetLevelNumber(4);
            LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');");
        });
    }

    std::vector<std::string> m_seen;
};

TEST_F(StoreRoadTest, FromTheLevelFourStoreThroughTheCollectionsToTheLevelSixStore) {
    Probe probe;
    EnterTheLevelFourStore(probe);
    AddStoreRecord(probe, false);
    // The tutorial of the level-4 store: OK, the second drink place's tag, Buy, OK.
    probe.steps.push_back([this] {
        TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
        const TTimedHint* hint = holder->GetRunningHint();
        const std::string name = Running(hint);
        if (Shown(hint) && (name == "hint01" || name == "hint04"))
            Press("hint_button");
        else if (Shown(hint) && name == "hint02" && !TopModalChild("button_buy"))
            holder->GetBuyPanel() ? SendClick(940, 726) : SendMouseMove(940, 726);
        else if (Shown(hint) && name == "hint03")
            Press("button_buy");
        if (!name.empty() && (m_seen.empty() || m_seen.back() != "store 4 hint " + name))
            m_seen.push_back("store 4 hint " + name);
        return !hint && holder->GetHintQueueSize() == 0 && !holder->GetBuyPanel();
    });
    probe.steps.push_back(PressWhenThere("btn_start"));
    AddLevelWon(probe);
    // The mini-game before level 5: its start panel's Play, its time ended, back to the bar.
    probe.steps.push_back(PressWhenThere("play"));
    AddStep(probe, [] { SendKey('Y'); });
    probe.steps.push_back(PressWhenThere("main_game"));
    AddStoreRecord(probe, true);
    // The level-5 store points at the antiquary; the collections' tutorial buys the first bronze.
    probe.steps.push_back([this] {
        const TTimedHint* hint = TStoreObjectHolder::GetInstance()->GetRunningHint();
        if (!Shown(hint) || Running(hint) != "hint_collections")
            return false;
        m_seen.push_back("store 5 hint hint_collections, start " +
                         std::string(TopModalChild("btn_start")->IsEnabledAndVisible() ? "on" : "off"));
        return Press("btn_antiquary");
    });
    probe.steps.push_back([this] {
        auto* screen = dynamic_cast<TCollections*>(TopModalChild("collections"));
        if (!screen)
            return false;
        const TTimedHint* hint = screen->GetHints().GetRunning();
        const std::string name = Running(hint);
        if (Shown(hint) && name == "hint01")
            Press("hint_button");
        else if (Shown(hint) && name == "hint02" && !screen->GetBuyPanel())
            SendClick(112, 360);
        else if (Shown(hint) && name == "hint03")
            Press("button_buy");
        if (!name.empty() && (m_seen.empty() || m_seen.back() != "collections hint " + name))
            m_seen.push_back("collections hint " + name);
        return screen->GetHints().IsIdle() && !screen->GetBuyPanel();
    });
    AddStep(probe, [this] {
        m_seen.push_back("bought: grades " + std::to_string(GetCollectionItem(0)) + ", piasters " +
                         std::to_string(GetPiastersNumber()));
    });
    probe.steps.push_back(PressWhenThere("btn_back"));
    probe.steps.push_back([] { return !TopModalChild("collections") && Press("btn_start"); });
    AddLevelWon(probe);
    // Chapter 2 before level 6, skipped; then its store.
    probe.steps.push_back(PressWhenThere("btn_skip"));
    AddStoreRecord(probe, true);
    AddStep(probe, [this] {
        m_seen.push_back(std::string("store 6 hints ") +
                         (TStoreObjectHolder::GetInstance()->GetRunningHint() ? "running" : "none"));
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(m_seen, (std::vector<std::string>{
                          "store 4: money as earned less bought",
                          "store 4 hint hint01",
                          "store 4 hint hint02",
                          "store 4 hint hint03",
                          "store 4 hint hint04",
                          "store 5: money as earned less bought",
                          "store 5 hint hint_collections, start off",
                          "collections hint hint01",
                          "collections hint hint02",
                          "collections hint hint03",
                          "bought: grades 1, piasters 1",
                          "store 6: money as earned less bought",
                          "store 6 hints none",
                      }));
    const std::string log = Log();
    for (const std::string& line : LogProblemsNaming(log, {"Warning", "ERROR", "not found"}))
        ADD_FAILURE() << line;
    EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

// The level-4 store over a hint file whose pointer at the second drink place ("hint02") an author
// misspelt or deleted, played as a player follows what the bubbles ask (OK on the greeting; with
// no pointer, the one tag that takes the pointer, hovered until its panel shows and clicked; Buy;
// OK on the last word), then Start and level 4 won to its result. The file is named once, as it
// is read, with the names it holds (the misspelt one left out and not named again); the
// pointer's step passes without a bubble and frees the drink place's tag as it would have, so
// the purchase ends the hold, Start opens and every tag is free.
TEST_F(StoreRoadTest, WithoutItsPointerAtTheDrinkPlaceTheLevelFourStoreStillLeadsToLevelFoursResult) {
    constexpr int kHeldForGood = 3000;
    const std::string sample = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/hints/store.xml");
    std::string misspelt = sample;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<hint02>", "<hitn02>"}, {"</hint02>", "</hitn02>"}})
        misspelt.replace(misspelt.find(from), from.size(), to);
    std::string deleted = sample;
    const size_t from = deleted.find("  <hint02>");
    deleted.erase(from, deleted.find("</hint02>\n") + 10 - from);
    const std::string line = "Warning: config/hints/store.xml: root <root>: holds no <hint02>, a hint its tutorial plays (it holds ";
    const std::string passes = "); the tutorial goes on without it";
    struct Row {
        const char* what;
        std::string file;
        std::string line;
    };
    const std::vector<Row> rows = {
        {"misspelt", misspelt, line + "<hint01>, <hitn02>, <hint03>, <hint04>; <hitn02> is left out" + passes},
        {"deleted", deleted, line + "<hint01>, <hint03>, <hint04>" + passes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteOwnAsset(UseOwnAssets({}), "config/hints/store.xml", row.file);
        m_seen.clear();
        Probe probe;
        EnterTheLevelFourStore(probe);
        AddStoreRecord(probe, false);
        bool asked = false;
        std::string last;
        int frames = 0;
        probe.steps.push_back([this, &asked, &last, &frames] {
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            // The shipped tutorial takes a few hundred frames of the test's clock: one that holds the
            // store for good is let go by "Hints off", as the player could, and fails below.
            if (++frames == kHeldForGood) {
                m_seen.push_back("held for good");
                SwitchTutorialsOff();
            }
            const TTimedHint* hint = holder->GetRunningHint();
            const std::string name = Running(hint);
            const std::string note = "hint " + name + (hint && !hint->GetPanel() ? " without a bubble" : "");
            if (!name.empty() && note != last)
                m_seen.push_back(last = note);
            if (Shown(hint) && (name == "hint01" || name == "hint04")) {
                Press("hint_button");
            } else if (Shown(hint) && name == "hint03" && !TopModalChild("button_buy")) {
                // What the purchase it asks for can reach: the tag the pointer's step freed.
                if (!asked) {
                    int others = 0, locked = 0;
                    bool place = false;
                    for (const auto& tag : holder->GetTags()) {
                        if (tag->GetType() == kDrinkPlace && tag->GetIndex() == 1)
                            place = !tag->IsLocked();
                        else
                            locked += tag->IsLocked() ? 1 : 0, ++others;
                    }
                    m_seen.push_back(std::string("buy asked: drink place 2 ") + (place ? "free" : "locked") + ", " +
                                     (others > 0 && locked == others ? std::string("every other tag")
                                                                     : std::to_string(locked) + " of " +
                                                                           std::to_string(others) + " other tags") +
                                     " locked, start " +
                                     (TopModalChild("btn_start")->IsEnabledAndVisible() ? "on" : "off"));
                    asked = true;
                }
                holder->GetBuyPanel() ? SendClick(940, 726) : SendMouseMove(940, 726);
            } else if (Shown(hint) && name == "hint03") {
                Press("button_buy");
            }
            return !hint && holder->GetHintQueueSize() == 0 && !holder->GetBuyPanel();
        });
        AddStep(probe, [this] {
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            int locked = 0;
            for (const auto& tag : holder->GetTags())
                locked += tag->IsLocked() ? 1 : 0;
            m_seen.push_back("after: places " + std::to_string(holder->GetCurrentState().drink_places_amount) +
                             ", locked tags " + std::to_string(locked) + (holder->IsHintLocked() ? ", held" : "") +
                             ", money " +
                             (holder->GetMoney() == ScoresUpTo(3) - GetStorePrice(kDrinkPlace, 1, 1) ? "less the place"
                                                                                                    : "wrong"));
        });
        probe.steps.push_back(PressWhenThere("btn_start"));
        probe.steps.push_back([] { return LevelWindow() && Press("play"); });
        probe.steps.push_back([] { return LevelWindow()->GetState() == TGame::kPlaying; });
        AddStep(probe, [] {
            SendKey('G');
            SendKey('Y');
        });
        probe.steps.push_back([this] {
            if (LevelWindow()->GetState() != TGame::kFinishPanel)
                return false;
            m_seen.push_back("level " + std::to_string(GetLevelNumber()) + " result " +
                             std::to_string(GetLevelResult(4)) + ", places " +
                             std::to_string(GetStoreState(4).drink_places_amount));
            return true;
        });
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(m_seen, (std::vector<std::string>{
                              "store 4: money as earned less bought",
                              "hint hint01",
                              "hint hint02 without a bubble",
                              "hint hint03",
                              "buy asked: drink place 2 free, every other tag locked, start off",
                              "hint hint04",
                              "after: places 2, locked tags 0, money less the place",
                              "level 4 result 1, places 2",
                          }));
        const std::vector<std::string> problems = LogProblemsNaming(Log(), {"Warning", "ERROR", "not found"});
        std::string all;
        for (const std::string& problem : problems)
            all += problem + "\n";
        ASSERT_EQ(1u, problems.size()) << all;
        EXPECT_NE(std::string::npos, problems[0].find(row.line)) << all;
    }
}

} // namespace storeroadtest
