// The level's trophy holder in a running session on a fixture level: the six counters from a
// start value by an increment, with the trophies they award in order and the value they store
// (saturated, read from text); the progress checks over fixture progress; the run of panels
// with their sounds and the rows committed only with the level's result; the level's pause and
// input block taken once and given back once, also when the level goes under a panel; the
// panel's bad configuration values; and the developer keys' steps.
#include "game/app/TAppLevelSession.h"
#include "game/core/LevelFixture.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/screens/trophies/TPanelTrophy.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/screens/TrophyPanelIdentity.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace trophyholdertest {

using qzgametest::LevelFixture;

constexpr const char* kTrophyLevel = "<levels><level1 goal='100' expert='150' max_bonus='5' level_time='10'>"
                                     "<tasks customers_catered='2'/></level1></levels>";

// Short times, so a run of panels takes a few dozen frames.
std::string PanelDocument(const std::string& attributes) {
    return "<root><panel position='512,384' button_pos='-100,72' " + attributes + "/></root>";
}
const std::string kQuickPanel = PanelDocument("time='0.1' fade_in_delay='0.05' fade_out_delay='0.05'");

class TrophyHolderTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // The panel's document joins the configuration the resource manager caches at its start.
        Add("config/game_ui/panel_trophy.xml", kQuickPanel);
        Mount();
        TResourceManager::Create();
        TResourceManager::GetInstance()->QueueFolder("levels", true);
        TResourceManager::GetInstance()->LoadStep();
        SetLevelFile(kTrophyLevel);
        TLevelSession::SetCreator(&TAppLevelSession::Make);
    }

    void TearDown() override {
        LevelFixture::TearDown();
        TSpriteHolder::Destroy();
    }

    static TAppLevelSession& Start() {
        TLevelSession::Create();
        return *TAppLevelSession::Get();
    }
    static TTrophyHolder& Trophies() { return *TAppLevelSession::Get()->GetTrophies(); }

    static void ClearTrophies() {
        for (int trophy = 0; trophy < kTrophyCount; ++trophy)
            SetTrophy(trophy, false);
    }

    static std::vector<int32_t> Queue() {
        const auto& queue = Trophies().GetQueue();
        return std::vector<int32_t>(queue.begin(), queue.end());
    }

    // Frames of the session until the holder is idle (no panel, nothing queued, nothing held);
    // answers the panels it showed, or -1 when it never got there.
    int RunUntilIdle(TAppLevelSession& session, const std::function<void()>& eachPanelFrame = [] {}) {
        int panels = 0;
        qzgametest::NewTrophyPanel isNew;
        for (int frame = 0; frame < 600; ++frame) {
            Frame();
            session.Update();
            TTrophyHolder& trophies = Trophies();
            const TPanelTrophy* panel = trophies.GetPanel();
            if (isNew(panel))
                ++panels;
            if (panel)
                eachPanelFrame();
            if (!panel && trophies.GetQueue().empty() && !trophies.HoldsLevel())
                return panels;
        }
        return -1;
    }

    int Count(const std::string& sound) const {
        int n = 0;
        for (const std::string& name : m_sounds)
            n += name == sound;
        return n;
    }
};

// Each counter from its stored start by one increment: the trophies queued in order (each now
// earned) and the value stored; trophies already earned are skipped.
TEST_F(TrophyHolderTest, CountersAwardTheTrophiesTheyReachInOrderAndStoreASaturatedValue) {
    using Increment = std::function<void(TTrophyHolder&)>;
    const Increment drink = [](TTrophyHolder& t) { t.AddDrink(); };
    const auto tips = [](int32_t amount) { return Increment([amount](TTrophyHolder& t) { t.AddTips(amount); }); };
    std::vector<int> allButTips;
    for (int trophy = 0; trophy < 28; ++trophy)
        if (trophy != 15)
            allButTips.push_back(trophy);
    struct Row {
        const char* what;
        const char* key;
        const char* start;
        std::vector<int> earned;
        Increment add;
        std::vector<int32_t> queued;
        int stored;
    };
    const Row rows[] = {
        {"drink to its first", "drink_counter", "49", {}, drink, {0}, 50},
        {"drink, the first earned", "drink_counter", "249", {0}, drink, {1}, 250},
        {"drink past all three, two earned", "drink_counter", "600", {0, 2}, drink, {1}, 601},
        {"drink from nothing stored", "drink_counter", nullptr, {}, drink, {}, 1},
        {"juice reaches two", "juice_counter", "149", {}, [](TTrophyHolder& t) { t.AddJuice(); }, {3, 4}, 150},
        {"customer reaches all three", "customer_counter", "1999", {}, [](TTrophyHolder& t) { t.AddCustomer(); },
         {6, 7, 8}, 2000},
        {"monkey to its first", "monkey_counter", "24", {}, [](TTrophyHolder& t) { t.AddMonkey(); }, {9}, 25},
        {"salute, the first earned", "salute_counter", "149", {12}, [](TTrophyHolder& t) { t.AddSalute(); },
         {13, 14}, 150},
        {"tips 900 + 9200", "tips_counter", "900", {}, tips(9200), {15, 16}, 10100},
        {"tips + 0", "tips_counter", "999", {}, tips(0), {}, 999},
        {"tips - 5", "tips_counter", "1000", {15}, tips(-5), {}, 995},
        {"tips + INT_MAX saturates", "tips_counter", "2000000000", {15, 16}, tips(INT_MAX), {17}, INT_MAX},
        {"tips - 5 at the bottom", "tips_counter", "-2147483648", {}, tips(-5), {}, INT_MIN},
        {"stored as text", "tips_counter", "abc", {}, tips(1000), {15}, 1000},
        {"stored past the int range", "tips_counter", "99999999999", {15, 16, 17}, tips(1), {}, INT_MAX},
        {"the last of 0 to 27 adds 28", "tips_counter", "999", allButTips, tips(1), {15, 28}, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearTrophies();
        for (const int trophy : row.earned)
            SetTrophy(trophy, true);
        if (row.start)
            Prefs().SetString(row.key, row.start, -1, false);
        else
            Prefs().SetString(row.key, "", -1, false);
        Start();
        row.add(Trophies());
        EXPECT_EQ(row.queued, Queue());
        EXPECT_EQ(row.stored, GetPlayCounter(row.key));
        for (const int32_t trophy : row.queued)
            EXPECT_TRUE(GetTrophy(trophy)) << trophy;
    }
}

// The progress checks in the session's order (worlds, experts, tasks) over fixture progress.
TEST_F(TrophyHolderTest, ProgressChecksAwardWorldTaskAndExpertTrophiesOnce) {
    const auto levels = [](const char* what, int first, int last, int value) {
        return [=] {
            for (int level = first; level <= last; ++level)
                Prefs().SetInt(OC50::TString::Format("level%d_%s", level, what), value, -1, false);
        };
    };
    const auto worlds = [](std::vector<int> finished) {
        return [=] {
            for (const int world : finished)
                Prefs().SetInt(OC50::TString::Format("world%d_finished", world), 1, -1, false);
        };
    };
    struct Row {
        const char* what;
        std::function<void()> progress;
        std::vector<int> earned;
        std::vector<int32_t> queued;
    };
    const Row rows[] = {
        {"worlds 1 and 3", worlds({1, 3}), {}, {18, 20}},
        {"all worlds, 19 earned", worlds({1, 2, 3}), {19}, {18, 20}},
        {"19 levels with every task", levels("tasks", 1, 19, 1), {}, {}},
        {"20 levels with every task", levels("tasks", 41, 60, 1), {}, {21}},
        {"60 levels with every task, 22 earned", levels("tasks", 1, 60, 1), {22}, {21, 23}},
        {"40 at expert", levels("result", 11, 50, 2), {}, {24, 25}},
        {"60 won, none at expert", levels("result", 1, 60, 1), {}, {}},
        {"20 at expert with level 61", levels("result", 42, 61, 2), {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearTrophies();
        for (int level = 1; level <= 61; ++level) {
            Prefs().SetInt(OC50::TString::Format("level%d_tasks", level), 0, -1, false);
            Prefs().SetInt(OC50::TString::Format("level%d_result", level), 0, -1, false);
        }
        for (int world = 1; world <= 3; ++world)
            Prefs().SetInt(OC50::TString::Format("world%d_finished", world), 0, -1, false);
        row.progress();
        for (const int trophy : row.earned)
            SetTrophy(trophy, true);
        Start();
        TTrophyHolder& trophies = Trophies();
        for (int twice = 0; twice < 2; ++twice) {
            trophies.CheckWorldTrophies();
            trophies.CheckExpertTrophies();
            trophies.CheckTaskTrophies();
        }
        EXPECT_EQ(row.queued, Queue());
    }
}

// One coin past two thresholds: two panels one after the other, each with its sound; the level
// cannot end while one shows, and the counter and the trophies reach the file only with the
// level's result.
TEST_F(TrophyHolderTest, TwoThresholdsAtOnceShowTwoPanelsWithTheirSoundsAndCommitWithTheResult) {
    ClearTrophies();
    Prefs().SetString("tips_counter", "900", -1, false);
    TAppLevelSession::CommitProgress();
    TAppLevelSession& session = Start();
    Trophies().AddTips(9200);
    session.EndTime();
    EXPECT_EQ(10100, Stored("tips_counter"));
    EXPECT_EQ(900, Committed("tips_counter"));
    EXPECT_EQ(0, Committed("trophy15"));
    std::vector<std::string> trace;
    qzgametest::NewTrophyPanel isNew;
    for (int frame = 1; frame < 600 && !session.HasLevelEnded(); ++frame) {
        m_sounds.clear();
        Frame();
        session.Update();
        const TPanelTrophy* panel = Trophies().GetPanel();
        if (isNew(panel))
            trace.push_back("panel, queue " + std::to_string(Trophies().GetQueue().size()) + ", " +
                            std::to_string(Count("audio/sfx/trophy_collected.ogg")) + " sound");
        if (session.HasLevelEnded())
            trace.push_back(std::string("ended ") + (panel ? "under a panel" : "after the panels"));
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"panel, queue 1, 1 sound", "panel, queue 0, 1 sound",
                                               "ended after the panels"}));
    EXPECT_EQ(10100, Committed("tips_counter"));
    EXPECT_EQ(1, Committed("trophy15"));
    EXPECT_EQ(1, Committed("trophy16"));
    EXPECT_EQ(0, Committed("trophy17"));
}

// The level's pause is taken once for a run of panels and given back once: another pause held
// meanwhile is left alone. While a panel shows, clicks are blocked and the game's clock (the
// customers', the effects' and the level time's) stands.
TEST_F(TrophyHolderTest, ThePauseIsTakenOnceAndGivenBackOnceAlsoWhenTheLevelGoesUnderAPanel) {
    struct Row {
        const char* what;
        std::vector<int32_t> atOnce;
        std::vector<int32_t> duringPanel;
        bool leaveUnderPanel;
        int panels;
    };
    const Row rows[] = {
        {"one queueing", {3}, {}, false, 1},
        {"three at once", {3, 4, 5}, {}, false, 3},
        {"one during a panel", {3}, {4}, false, 2},
        {"the level left under a panel", {3, 4}, {}, true, 1},
    };
    TTimer& game = TGlobals::GetInstance()->GetGameTimer();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TAppLevelSession& session = Start();
        // Someone else's pause, held throughout.
        TGlobals::GetInstance()->SetGamePause(true);
        const int32_t before = game.GetPauseCount();
        for (const int32_t trophy : row.atOnce)
            Trophies().QueueTrophy(trophy);
        EXPECT_EQ(before + 1, game.GetPauseCount());
        EXPECT_TRUE(session.IsInputBlocked());
        const float timeLeft = session.GetTaskHolder()->GetTimeLeft();
        bool queuedMore = false;
        int wrong = 0;
        const auto duringPanel = [&] {
            wrong += game.GetPauseCount() != before + 1 || !session.IsInputBlocked() || game.GetDelta() != 0.0f ||
                     session.GetTaskHolder()->GetTimeLeft() != timeLeft;
            if (!queuedMore)
                for (const int32_t trophy : row.duringPanel)
                    Trophies().QueueTrophy(trophy);
            queuedMore = true;
        };
        if (row.leaveUnderPanel) {
            Frame();
            session.Update();
            ASSERT_TRUE(Trophies().IsPanelShown());
            TLevelSession::DestroyInstance();
        } else {
            EXPECT_EQ(row.panels, RunUntilIdle(session, duringPanel));
            EXPECT_FALSE(session.IsInputBlocked());
            // Idle frames give back nothing more.
            for (int i = 0; i < 3; ++i) {
                Frame();
                session.Update();
            }
        }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(before, game.GetPauseCount());
        TGlobals::GetInstance()->SetGamePause(false);
    }
    // Without a session a queued trophy pauses nothing.
    TLevelSession::DestroyInstance();
    TTrophyHolder alone;
    const int32_t before = game.GetPauseCount();
    alone.QueueTrophy(7);
    EXPECT_EQ(before, game.GetPauseCount());
    EXPECT_FALSE(alone.HoldsLevel());
    EXPECT_EQ(1u, alone.GetQueue().size());
}

TEST_F(TrophyHolderTest, TrophyNumbersOutsideTheTableAreRefusedAndLogged) {
    ClearTrophies();
    TAppLevelSession& session = Start();
    const int32_t before = TGlobals::GetInstance()->GetGameTimer().GetPauseCount();
    for (const int32_t trophy : {-1, 29, INT_MIN, INT_MAX}) {
        Trophies().QueueTrophy(trophy);
        Trophies().AwardTrophy(trophy);
    }
    EXPECT_TRUE(Trophies().GetQueue().empty());
    EXPECT_FALSE(session.IsInputBlocked());
    EXPECT_EQ(before, TGlobals::GetInstance()->GetGameTimer().GetPauseCount());
    EXPECT_EQ(-99, Stored("trophy29"));
    EXPECT_EQ(-99, Stored("trophy-1"));
    EXPECT_NE(std::string::npos, Log().find("Warning: QueueTrophy: 29 is no trophy (0 to 28); refused")) << Log();
    EXPECT_NE(std::string::npos, Log().find("Warning: AwardTrophy: -2147483648 is no trophy")) << Log();
}

// Bad panel values: every panel still ends, at once, after OK or after a fade of 1e39 s held to a
// minute (named), its alpha stays within 0..1 and its points are numbers.
TEST_F(TrophyHolderTest, BadPanelValuesStillEndWithoutANaNAlpha) {
    std::vector<std::string> documents;
    for (const std::string name : {"time", "fade_in_delay", "fade_out_delay"})
        for (const char* value : {"nan", "-1", "0", "1e39"}) {
            std::string attributes;
            for (const std::string other : {"time", "fade_in_delay", "fade_out_delay"})
                attributes += other + "='" + (other == name ? value : other == "time" ? "0.1" : "0.05") + "' ";
            documents.push_back(PanelDocument(attributes));
        }
    // Shown until OK.
    documents.push_back(PanelDocument("time='1e30' fade_in_delay='0.05' fade_out_delay='0.05'"));
    documents.push_back(PanelDocument("position='nan,x' button_pos='nan,x' time='0.1'"));
    documents.push_back("<root/>");
    documents.push_back("<other><panel time='1'/></other>");
    documents.push_back("not xml <");
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        Add("config/game_ui/panel_trophy.xml", document);
        TResourceManager::GetInstance()->ReloadConfig();
        TPanelTrophy panel(5, 1);
        bool alphaInRange = true;
        int frame = 0;
        // A minute and a second of frames.
        for (; frame < 3813 && !panel.IsFinished(); ++frame) {
            Frame();
            panel.Update();
            const float alpha = panel.GetPanelSprite()->GetDrawSpec().alpha;
            alphaInRange = alphaInRange && alpha >= 0.0f && alpha <= 1.0f;
            // The player presses OK after a while.
            if (frame == 200)
                panel.Close();
        }
        EXPECT_TRUE(panel.IsFinished());
        EXPECT_TRUE(alphaInRange);
        EXPECT_TRUE(std::isfinite(panel.GetPosition().x) && std::isfinite(panel.GetButtonPosition().x));
    }
    for (const char* name : {"fade_in_delay", "fade_out_delay"})
        EXPECT_NE(std::string::npos,
                  Log().find(std::string("config/game_ui/panel_trophy.xml: root/panel \"") + name +
                             "\" is \"1e39\"; 60 is used (0..60)"))
            << name << "\n"
            << Log();
}

// The developer keys' operations: the next and previous trophy queue it (0 first, 28 before
// it); a counter's step stores its next threshold and awards nothing until the next increment.
TEST_F(TrophyHolderTest, DeveloperKeysQueueTrophiesAndStepCountersWithoutAwarding) {
    ClearTrophies();
    Prefs().SetString("tips_counter", "5", -1, false);
    TAppLevelSession& session = Start();
    session.ShowNextTrophy();
    session.ShowNextTrophy();
    session.ShowPreviousTrophy();
    EXPECT_EQ((std::vector<int32_t>{0, 1, 0}), Queue());
    EXPECT_FALSE(GetTrophy(0)) << "shown, not earned";
    EXPECT_EQ(3, RunUntilIdle(session));

    session.StepTipsCounter();
    EXPECT_EQ(1000, TTrophyHolder::GetTipsCounter());
    EXPECT_TRUE(Queue().empty());
    session.StepTipsCounter();
    EXPECT_EQ(10000, TTrophyHolder::GetTipsCounter());
    TTrophyHolder::SetTipsCounter(999);
    session.StepDrinkCounter();
    EXPECT_EQ(100, TTrophyHolder::GetDrinkCounter());
    // The next coin awards the first tips trophy.
    session.GetTrophyHolder()->AddTips(10);
    EXPECT_EQ((std::vector<int32_t>{15}), Queue());
}

} // namespace trophyholdertest
