// The running level session on fixture level files and the test's clock: a level played to its
// expert value and one that fails, with their sounds, ending frame, result and the rows the end
// of the level commits; the bar's equipment of a level; bad level files and stored values; the
// hook of a completed task, the pause, the holders' accessors while the session goes, and the
// developer keys' steps.
#include "game/app/TAppLevelSession.h"
#include "game/core/LevelFixture.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/player/player_progress.h"
#include "game/screens/trophies/TTrophyHolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qzgametest::LevelFixture;

constexpr const char* kFixtureLevel =
    "<levels><level1 goal='100' expert='150' max_bonus='5' level_time='10' waiter_tray_capacity='2'>"
    "<tasks level_score='100' customers_catered='2'/></level1></levels>";

class LevelSessionTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        TLevelSession::SetCreator(&TAppLevelSession::Make);
    }

    static TAppLevelSession& Start() {
        TLevelSession::Create();
        return *TAppLevelSession::Get();
    }

    // Frames of 16 ms with the actions due at their frames, until the level has ended (or the
    // limit): "<frame> <sound>" for each sound, then "<frame> end".
    std::string Play(TAppLevelSession& session, const std::vector<std::pair<int, std::function<void()>>>& actions,
                     int limit = 2000) {
        std::string trace;
        for (int frame = 1; frame <= limit; ++frame) {
            for (const auto& [at, act] : actions)
                if (at == frame)
                    act();
            Frame();
            m_sounds.clear();
            session.Update();
            for (const std::string& name : m_sounds)
                trace += std::to_string(frame) + " " + name.substr(name.rfind('/') + 1) + ", ";
            if (session.HasLevelEnded())
                return trace + std::to_string(frame) + " end";
        }
        return trace + "no end";
    }
};

TEST_F(LevelSessionTest, AFixtureLevelPlayedToItsExpertValueSoundsEndsAndCommitsItsResult) {
    SetLevelFile(kFixtureLevel);
    TAppLevelSession& session = Start();
    TTaskHolder& tasks = *session.GetTaskHolder();
    EXPECT_EQ("time_tick.ogg complete_task.ogg complete_expert.ogg complete_goal.ogg", [&] {
        const std::string trace = Play(session, {{125, [&] { tasks.UpdateTask(3, 1); }},
                                                 {375, [&] { tasks.AddMoney(150); }}});
        // Time is up after 10 s of 16 ms frames, in the 625th frame (the clock counts in double; in
        // float 625 times 0.016 left a little time); the level ends in that frame, the room being
        // empty.
        // The task's three piasters fly off with their sound in the frame it is completed.
        EXPECT_EQ("313 time_tick.ogg, 375 complete_task.ogg, 375 item_fly.ogg, 375 item_fly.ogg, 375 item_fly.ogg, "
                  "375 complete_expert.ogg, 375 complete_goal.ogg, 625 end",
                  trace);
        std::string names;
        for (const char* name : {"time_tick.ogg", "complete_task.ogg", "complete_expert.ogg", "complete_goal.ogg"})
            if (trace.find(name) != std::string::npos)
                names += (names.empty() ? "" : " ") + std::string(name);
        return names;
    }());
    EXPECT_EQ(2, session.GetResult());
    EXPECT_FALSE(session.AreAllTasksDone()) << "one customer of two";
    // Ended: the clock stands, the rows are committed.
    const float left = tasks.GetTimeLeft();
    Frame();
    session.Update();
    EXPECT_EQ(left, tasks.GetTimeLeft());
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{{"level1_result", 2},
                                                                             {"level1_score", 150},
                                                                             {"max_level_number", 2},
                                                                             {"level1_task5", 1},
                                                                             {"level1_task3", -99},
                                                                             {"level1_tasks", -99},
                                                                             {"piasters_number", 3}})
        EXPECT_EQ(value, Committed(key)) << key;
}

TEST_F(LevelSessionTest, AFailedLevelPlaysTimeIsUpAndKeepsOnlyABetterScore) {
    SetLevelFile(kFixtureLevel);
    for (const int stored : {0, 90}) {
        SCOPED_TRACE(stored);
        if (stored)
            SetLevelScore(stored, 1);
        TAppLevelSession& session = Start();
        TTaskHolder& tasks = *session.GetTaskHolder();
        EXPECT_EQ("313 time_tick.ogg, 625 time_is_up.ogg, 625 end",
                  Play(session, {{100, [&] { tasks.AddMoney(40); }}}));
        EXPECT_EQ(0, session.GetResult());
        EXPECT_EQ(-99, Committed("level1_result"));
        EXPECT_EQ(-99, Committed("max_level_number"));
        EXPECT_EQ(stored ? 90 : 40, Committed("level1_score"));
    }
}

TEST_F(LevelSessionTest, TheBarsEquipmentIsTheLevelsAtAWorldsFirstLevelElseTheBestOfThree) {
    SetLevelFile("<levels><level5 waiter_tray_capacity='2' fruits_amount01='1'/>"
                 "<level21 waiter_tray_capacity='2' fruits_amount01='1'/>"
                 "<level22 waiter_tray_capacity='2' fruits_amount01='1'/></levels>");
    TStoreState element;
    element.waiter_tray_capacity = 2;
    element.fruits_amount01 = 1;
    // The upgrade levels the element does not name read 1.
    element.bar_blender = element.blender = 1;
    element.furniture = element.tables = element.wall = element.floor_customers = element.floor_waiter = 1;
    TStoreState levelState;
    levelState.fruits_amount01 = 3;
    TStoreState bought;
    bought.soda_st = 2;
    bought.waiter_tray_capacity = 1;
    TStoreState best = element;
    best.fruits_amount01 = 3;
    best.soda_st = 2;
    struct Row {
        int level;
        TStoreState expected;
    };
    for (const Row& row : {Row{21, element}, Row{22, best}, Row{5, best}}) {
        SCOPED_TRACE(row.level);
        // What the level before stored for it and what was bought before it.
        SetLevelState(levelState, row.level);
        SetStoreState(bought, row.level);
        StoreLevelNumber(row.level);
        EXPECT_EQ(row.expected, Start().GetStoreState());
        // Stored at once, before any frame, as the state the next level starts from.
        EXPECT_EQ(row.expected, GetLevelState(row.level + 1));
    }
}

// Bad level files and stored values: every level starts, ends within a few frames once its
// time is ended, and an empty level ends at once with nothing recorded.
TEST_F(LevelSessionTest, BadLevelFilesAndStoredValuesStillPlayAndEnd) {
    const std::string twoLevels = "<levels><level1 goal='10' expert='20' level_time='5'/>"
                                  "<level6 goal='60' expert='70' level_time='5'/></levels>";
    std::string fiftyTasks;
    for (int i = 0; i < 50; ++i)
        fiftyTasks += (i % 7 == 0 ? "level_score" : "t") + std::to_string(i) + "='5' ";
    struct Row {
        const char* what;
        std::string file;
        int level;
        bool empty;
        int goal;
    };
    const Row rows[] = {
        {"no levels element", "<other><level1 goal='10' level_time='5'/></other>", 1, true, 0},
        {"no file content", "", 1, true, 0},
        {"level 0", twoLevels, 0, true, 0},
        {"level -5", twoLevels, -5, true, 0},
        {"level 999 plays level 6", twoLevels, 999, false, 60},
        {"level INT_MAX plays level 6", twoLevels, INT_MAX, false, 60},
        {"a level twice: the first", "<levels><level1 goal='11' level_time='5'/><level1 goal='12'/></levels>", 1, false,
         11},
        {"attributes no numbers",
         "<levels><level1 goal='nan' expert='abc' max_bonus='-1' level_time='nan' tables='1e30'/></levels>", 1, false,
         0},
        {"huge and negative", "<levels><level1 goal='1e30' expert='-1' max_bonus='1e30' level_time='1e30'/></levels>",
         1, false, 100000000},
        {"fifty task attributes, targets 0 and -5",
         "<levels><level1 level_time='5'><tasks " + fiftyTasks +
             "customers_catered='0' monkey_catered='-5'/></level1></levels>",
         1, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetLevelFile(row.file);
        StoreLevelNumber(row.level);
        const size_t logBefore = Log().size();
        TAppLevelSession& session = Start();
        EXPECT_EQ(row.goal, session.GetTaskHolder()->GetGoal());
        int frames = 0;
        // Tasks done at once send their piasters flying: the level ends once they have landed.
        while (!session.HasLevelEnded() && frames < 600) {
            if (++frames == 3)
                session.EndTime();
            Frame();
            session.Update();
        }
        EXPECT_TRUE(session.HasLevelEnded());
        // A level of the file whose goal is 0 reaches it; an empty level reaches nothing.
        EXPECT_EQ(!row.empty && row.goal == 0, session.GetTaskHolder()->IsGoalReached());
        // Every reader of the level looks its element up: what the file lacks is named once.
        std::istringstream lines(Log().substr(logBefore));
        std::set<std::string> seen;
        for (std::string line; std::getline(lines, line);) {
            if (const size_t at = line.find("Warning: levels/"); at != std::string::npos) {
                EXPECT_TRUE(seen.insert(line.substr(at)).second) << "written twice: " << line;
            }
        }
        if (row.level == 999) {
            EXPECT_EQ(1u, seen.count("Warning: levels/pack01.xml has no \"level999\"; level 6 is played in its place"))
                << Log().substr(logBefore);
        }
        if (row.empty) {
            EXPECT_EQ(1, frames) << "an empty level ends at once";
            EXPECT_EQ(0, session.GetResult());
            // Nothing is recorded for it.
            for (const std::string key : {"level%d_state", "level%d_score", "level%d_result", "level%d_tasks"})
                for (int level : {row.level, row.level + 1})
                    EXPECT_EQ(-99, Stored(OC50::TString::Format(key.c_str(), level).CStr())) << key << level;
            EXPECT_EQ(-99, Stored("max_level_number"));
        }
    }
    // No key of a level past the last is written for a level the file plays in its place.
    EXPECT_EQ(-99, Stored("level1000_state"));
    EXPECT_EQ(-99, Stored("level999_result"));
}

TEST_F(LevelSessionTest, StoredStatesOfTheWrongSizeReadAsEmpty) {
    SetLevelFile("<levels><level5 fruits_amount01='1' level_time='5'/></levels>");
    StoreLevelNumber(5);
    const std::string shortState(91, '\x7f');
    Prefs().SetBlob("level5_state", shortState.data(), int(shortState.size()), -1, false);
    Prefs().SetString("store5_state", "2147483647", -1, false);
    EXPECT_EQ(1, Start().GetStoreState().fruits_amount01);
    EXPECT_NE(std::string::npos, Log().find("\"level5_state\" holds 91 bytes")) << Log();
}

// A task completed in play goes to the hint holder (source kind 6, no record), and while the
// session goes each holder's accessor is null from the moment that holder goes.
class RecordingHints : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        events.push_back(std::to_string(sourceKind) + (record ? " record" : " null"));
    }
    std::vector<std::string> events;
};

struct Seen {
    bool instance = false;
    bool taskHolder = true;
};
Seen gSeenInTaskHolderDestructor;

class ProbeTaskHolder : public TTaskHolder {
public:
    ~ProbeTaskHolder() override {
        TLevelSession* session = TLevelSession::GetInstance();
        gSeenInTaskHolderDestructor.instance = session != nullptr;
        gSeenInTaskHolderDestructor.taskHolder = session && session->GetTaskHolder() != nullptr;
    }
};

class ProbeSession : public TAppLevelSession {
public:
    ProbeSession() {
        delete m_taskHolder;
        m_taskHolder = new ProbeTaskHolder();
        m_hintHolder = &m_hints;
    }
    ~ProbeSession() override { m_hintHolder = nullptr; }
    RecordingHints m_hints;
};

TEST_F(LevelSessionTest, ACompletedTaskReachesTheHintsAndAccessorsAnswerNullOnceTheirHolderIsGone) {
    SetLevelFile(kFixtureLevel);
    TLevelSession::SetCreator([]() -> TLevelSession* { return new ProbeSession(); });
    TLevelSession::Create();
    auto* session = static_cast<ProbeSession*>(TLevelSession::GetInstance());
    session->CompleteNextTask();
    session->GetTaskHolder()->AddMoney(100);
    Frame();
    session->Update();
    EXPECT_EQ((std::vector<std::string>{"6 null", "6 null"}), session->m_hints.events);
    gSeenInTaskHolderDestructor = Seen();
    TLevelSession::DestroyInstance();
    EXPECT_TRUE(gSeenInTaskHolderDestructor.instance);
    EXPECT_FALSE(gSeenInTaskHolderDestructor.taskHolder);
    EXPECT_EQ(nullptr, TLevelSession::GetInstance());
}

TEST_F(LevelSessionTest, ThePauseIsOneCountedGamePauseAndTheTaskHoldersPause) {
    SetLevelFile(kFixtureLevel);
    TAppLevelSession& session = Start();
    TTimer& game = TGlobals::GetInstance()->GetGameTimer();
    session.SetPaused(true);
    session.SetPaused(true);
    EXPECT_EQ(2, game.GetPauseCount());
    EXPECT_TRUE(session.GetTaskHolder()->IsPaused());
    session.SetPaused(false);
    EXPECT_EQ(1, game.GetPauseCount());
    session.SetPaused(false);
    EXPECT_EQ(0, game.GetPauseCount());
    EXPECT_FALSE(session.GetTaskHolder()->IsPaused());
}

TEST_F(LevelSessionTest, DeveloperOperationsAndTheirSteps) {
    SetLevelFile(kFixtureLevel);
    TAppLevelSession& session = Start();
    TTaskHolder& tasks = *session.GetTaskHolder();
    session.FillBonus();
    EXPECT_EQ(5, tasks.GetBonus());
    session.ReachExpert();
    EXPECT_EQ(2, session.GetResult());
    session.ReachGoal();
    EXPECT_EQ(1, session.GetResult());
    session.CompleteNextTask();
    EXPECT_TRUE(tasks.GetTasks().at(3).done);
    session.EndTime();
    EXPECT_EQ(0.0f, tasks.GetTimeLeftFraction());
    session.RestartTimer();
    EXPECT_EQ(1.0f, tasks.GetTimeLeftFraction());
    // The trophy keys start from no trophy shown: X queues trophy 0, then Z the last.
    ASSERT_NE(nullptr, session.GetTrophies());
    session.ShowNextTrophy();
    ASSERT_FALSE(session.GetTrophies()->GetQueue().empty());
    EXPECT_EQ(0, session.GetTrophies()->GetQueue().back());
    session.ShowPreviousTrophy();
    EXPECT_EQ(28, session.GetTrophies()->GetQueue().back());

    // X first shows trophy 0, Z first trophy 28; each wraps.
    EXPECT_EQ(0, TAppLevelSession::NextDebugTrophy(29));
    EXPECT_EQ(28, TAppLevelSession::PreviousDebugTrophy(29));
    EXPECT_EQ(0, TAppLevelSession::NextDebugTrophy(28));
    EXPECT_EQ(28, TAppLevelSession::PreviousDebugTrophy(0));
    EXPECT_EQ(5, TAppLevelSession::NextDebugTrophy(4));
    EXPECT_EQ(3, TAppLevelSession::PreviousDebugTrophy(4));

    // A counter below its first threshold or at its last goes to the first, else one up.
    struct Row {
        TAppLevelSession::ETrophyCounter counter;
        std::vector<int32_t> values;
    };
    const Row rows[] = {
        {TAppLevelSession::kDrinkCounter, {0, 100, 500, 1000, 100}},
        {TAppLevelSession::kJuiceCounter, {-7, 100, 500, 1000, 100}},
        {TAppLevelSession::kCustomerCounter, {1499, 1500, 3000, 250, 1500}},
        {TAppLevelSession::kMonkeyCounter, {INT_MAX, 250, 1500, 3000, 250}},
        {TAppLevelSession::kSaluteCounter, {50, 100, 150, 50, 100}},
        {TAppLevelSession::kTipsCounter, {999, 1000, 10000, 100000, 1000}},
    };
    for (const Row& row : rows)
        for (size_t i = 1; i < row.values.size(); ++i)
            EXPECT_EQ(row.values[i], TAppLevelSession::NextTrophyCounterStep(row.counter, row.values[i - 1]))
                << row.counter << " from " << row.values[i - 1];
}

} // namespace
