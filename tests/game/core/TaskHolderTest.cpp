// The level's score side on a fixture level file: which tasks a level keeps, the task rules,
// money, goal and expert with their sounds, the last seconds' tick, the bonus, the pause, the
// tasks done in an earlier play, levels without time, saturating sums and the one level lookup
// every reader uses.
#include "game/core/LevelFixture.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

using qzgametest::LevelFixture;

// Level 1 with the given attributes and "tasks" element attributes.
std::string OneLevel(const std::string& attributes, const std::string& tasks = "") {
    // With no task attributes the "tasks" element is left out altogether, not written empty. The
    // attribute texts are pasted in as they are, so callers put the quotes in themselves.
    return "<levels><level1 " + attributes + ">" + (tasks.empty() ? "" : "<tasks " + tasks + "/>") +
           "</level1></levels>";
}

// "kind:target/current/done ..." in kind order.
std::string TasksOf(const TTaskHolder& holder) {
    // Gives the whole task state as one string, so a single comparison also catches a task too
    // many or too few. A task at its target but not yet marked reads "0:4/4", a marked one
    // "0:4/4/done".
    std::string text;
    for (const auto& [kind, task] : holder.GetTasks())
        text += (text.empty() ? "" : " ") + std::to_string(kind) + ":" + std::to_string(task.target) + "/" +
                std::to_string(task.current) + (task.done ? "/done" : "");
    return text;
}

class TaskHolderTest : public LevelFixture {};

TEST_F(TaskHolderTest, ALevelKeepsAtMostThreeTasksOfDistinctKnownKindsInKindOrder) {
    // Builds t0='1' to t49='1', none of them the name of a kind, to show that unknown names do not
    // use up the three places.
    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "t" + std::to_string(i) + "='1' ";
    struct Row {
        const char* what;
        std::string tasks;
        const char* expected;
    };
    // In the second row "bogus" is passed over and the other three are kept; they print as 0, 3, 6
    // although the file gives them as 6, 0, 3. In the row of odd numbers 1e30 is held at INT_MAX
    // and "-5abc" reads as its leading -5.
    const Row rows[] = {
        {"four known kinds: the first three", "customers_catered='1' monkey_catered='2' level_score='3' use_salute='4'",
         "3:1/0 4:2/0 5:3/0"},
        {"a name of no kind first does not count", "bogus='9' use_salute='1' combo_menu_length='2' customers_catered='7'",
         "0:2/0 3:7/0 6:1/0"},
        {"fifty unknown names, then one task", fifty + "level_score='5'", "5:5/0"},
        {"targets of no number read 0 (named), numbers whole and saturated",
         "customers_catered='nan' monkey_catered='1e30' level_score='-5abc'", "3:0/0 4:2147483647/0 5:-5/0"},
        {"no tasks element", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetLevelFile(OneLevel("goal='10'", row.tasks));
        TTaskHolder holder;
        EXPECT_EQ(row.expected, TasksOf(holder));
    }
}

TEST_F(TaskHolderTest, ReportedValuesFollowEachKindsRule) {
    SetLevelFile(OneLevel("goal='1000'",
                          "combo_menu_length='9' customers_catered='9' level_score='9999'"));
    TTaskHolder holder;
    // Kind 0 keeps the highest value reported: 3 and then 2 leaves 3.
    holder.UpdateTask(0, 3);
    holder.UpdateTask(0, 2);
    // Kind 3 adds up what is reported: 1 and 1 make 2.
    holder.UpdateTask(3, 1);
    holder.UpdateTask(3, 1);
    holder.UpdateTask(4, 5); // no monkey task in this level
    // No one reports to kind 5; its value follows the money earned, 70 - 20 = 50.
    holder.AddMoney(70);
    holder.AddMoney(-20);
    EXPECT_EQ("0:9/3 3:9/2 5:9999/50", TasksOf(holder));
    EXPECT_EQ(50, holder.GetEarned());
    // The counted kinds and the money saturate.
    holder.UpdateTask(3, INT_MAX);
    // The money stands at 50, so this would pass INT_MAX. The sum is held there, and the
    // level_score task that follows it is held too.
    holder.AddMoney(INT_MAX);
    EXPECT_EQ(INT_MAX, holder.GetTasks().at(3).current);
    EXPECT_EQ(INT_MAX, holder.GetEarned());
    EXPECT_EQ(INT_MAX, holder.GetTasks().at(5).current);
}

TEST_F(TaskHolderTest, TheExpertSoundComesBeforeTheGoalsInTheFrameBothAreReached) {
    SetLevelFile(OneLevel("goal='100' expert='150' level_time='60'"));
    TTaskHolder holder;
    // One payment passes both marks, and both flags are true at once, before the first Update().
    holder.AddMoney(150);
    EXPECT_TRUE(holder.IsGoalReached());
    EXPECT_TRUE(holder.IsExpertReached());
    Frame();
    holder.Update();
    // The second frame is there to show that neither sound is played again while the money stays
    // above both marks.
    Frame();
    holder.Update();
    EXPECT_EQ("complete_expert.ogg complete_goal.ogg", Sounds()) << "each once";
}

TEST_F(TaskHolderTest, TheLastSecondsTickOnceAndNotAfterTheGoal) {
    struct Row {
        const char* what;
        float timeLeft;
        int32_t money;
        const char* expected;
    };
    // The tick needs less than five seconds, so 5.0 itself is silent. A time already below zero
    // still ticks once, and a reached goal replaces the tick with its own sound.
    const Row rows[] = {
        {"5.0 exactly", 5.0f, 0, ""},
        {"4.99", 4.99f, 0, "time_tick.ogg"},
        {"goal reached before", 4.99f, 100, "complete_goal.ogg"},
        {"time up", -1.0f, 0, "time_tick.ogg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetLevelFile(OneLevel("goal='100' expert='200' level_time='60'"));
        // The recorded sounds belong to the fixture and would otherwise carry over from one row to
        // the next.
        m_sounds.clear();
        TTaskHolder holder;
        holder.AddMoney(row.money);
        holder.SetTimeLeft(row.timeLeft);
        for (int i = 0; i < 3; ++i) {
            // Frames of no length keep the time at the row's value; with time passing, the row of
            // exactly 5.0 would slip below the limit. Three of them show that the tick does not
            // repeat.
            Frame(0);
            holder.Update();
        }
        EXPECT_EQ(row.expected, Sounds());
    }
}

TEST_F(TaskHolderTest, TheBonusStaysWithinZeroAndItsCap) {
    struct Row {
        // Kept as text, so that a cap which is no number can be written as well.
        const char* maxBonus;
        int32_t amounts[3];
        int32_t bonus;
        float fraction;
    };
    // The limits apply after each amount, not to the total: 8 + 5 is held at 10, so -10 then gives
    // 0 and not 3. In the same way 4 - 6 stops at 0, and 3 more gives 3 where the plain sum would
    // be 1.
    const Row rows[] = {
        {"10", {8, 5, 0}, 10, 1.0f},
        {"10", {8, 5, -10}, 0, 0.0f},
        {"10", {4, -6, 3}, 3, 0.3f},
        {"10", {INT_MAX, INT_MAX, 0}, 10, 1.0f},
        {"10", {INT_MIN, 0, 2}, 2, 0.2f},
        // No cap: no bonus and no 0/0.
        {"0", {5, 0, 0}, 0, 0.0f},
        {"-5", {5, 0, 0}, 0, 0.0f},
        {"abc", {5, 0, 0}, 0, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("max_bonus ") + row.maxBonus);
        SetLevelFile(OneLevel(std::string("max_bonus='") + row.maxBonus + "' level_time='60'"));
        TTaskHolder holder;
        for (int32_t amount : row.amounts)
            holder.AddBonus(amount);
        EXPECT_EQ(row.bonus, holder.GetBonus());
        // The fraction is the bonus over its cap, 3 of 10 being 0.3, and it is 0 where the cap is
        // not positive.
        EXPECT_FLOAT_EQ(row.fraction, holder.GetBonusFraction());
    }
}

TEST_F(TaskHolderTest, ALevelWithoutAPositiveTimeHasItsTimeUpFromTheStart) {
    struct Row {
        const char* levelTime;
        float levelTimeRead;
        float fraction;
    };
    const Row rows[] = {
        {"level_time='0'", 0.0f, 0.0f},  {"level_time='-1'", 0.0f, 0.0f},   {"level_time='nan'", 0.0f, 0.0f},
        {"level_time='abc'", 0.0f, 0.0f}, {"level_time=''", 0.0f, 0.0f},      {"", 0.0f, 0.0f},
        {"level_time='10'", 10.0f, 1.0f},
        // Past an hour a level lasts an hour (logged), however far past; "inf" is no number.
        {"level_time='1e30'", 3600.0f, 1.0f}, {"level_time='1e39'", 3600.0f, 1.0f}, {"level_time='inf'", 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.levelTime);
        SetLevelFile(OneLevel(std::string("goal='100' ") + row.levelTime));
        // The log grows over the whole test, so each row searches only what was added after this
        // point.
        const size_t logBefore = Log().size();
        TTaskHolder holder;
        EXPECT_EQ(row.levelTimeRead, holder.GetLevelTime());
        EXPECT_EQ(row.fraction, holder.GetTimeLeftFraction());
        Frame();
        holder.Update();
        // With a level time of 0 the fraction must not become 0/0, neither at the start nor after
        // a frame.
        EXPECT_FALSE(std::isnan(holder.GetTimeLeftFraction()));
        const std::string log = Log().substr(logBefore);
        const size_t warned = log.find("the level has no time, it is up");
        // The warning has to appear for the rows without time and for no other, so both directions
        // are checked in one comparison.
        EXPECT_EQ(row.fraction == 0.0f, warned != std::string::npos) << log;
        if (warned != std::string::npos) {
            EXPECT_EQ(std::string::npos, log.find("the level has no time, it is up", warned + 1)) << "logged once";
        }
        // A level time of 3600 comes up in these rows only where a larger value was cut, so the
        // note about the cut must be present exactly there.
        EXPECT_EQ(row.levelTimeRead == 3600.0f,
                  log.find("; 3600 is used") != std::string::npos)
            << log;
    }
    // Hint actions that set the time with no number are ignored.
    SetLevelFile(OneLevel("level_time='30'"));
    TTaskHolder holder;
    // A time that is not finite would spread into the fraction and the comparisons with it, so
    // these calls have to leave the 30 seconds as they are.
    for (float bad : {NAN, INFINITY, -INFINITY})
        holder.SetTimeLeft(bad);
    EXPECT_EQ(30.0f, holder.GetTimeLeft());
    // A finite time below zero is taken as given. The elapsed time is the level time less the time
    // left: 30 - (-2) = 32.
    holder.SetTimeLeft(-2.0f);
    EXPECT_EQ(-2.0f, holder.GetTimeLeft());
    EXPECT_EQ(32.0f, holder.GetTimeElapsed());
}

TEST_F(TaskHolderTest, APauseStopsTheClockAndTheTasksButNotTheGoalSounds) {
    SetLevelFile(OneLevel("goal='100' expert='150' level_time='60'", "level_score='50'"));
    TTaskHolder holder;
    holder.SetPaused(true);
    // Money still counts during a pause: the task's value reaches 150 of 50, but the task is not
    // marked done until the pause ends.
    holder.AddMoney(150);
    Frame(100);
    holder.Update();
    EXPECT_EQ(60.0f, holder.GetTimeLeft());
    EXPECT_EQ("5:50/150", TasksOf(holder));
    EXPECT_EQ("complete_expert.ogg complete_goal.ogg", Sounds());
    holder.SetPaused(false);
    // StopClock() holds the time alone. The next Update() marks the task, which the pause had
    // prevented, and still leaves 60 seconds.
    holder.StopClock();
    Frame(100);
    holder.Update();
    EXPECT_EQ(60.0f, holder.GetTimeLeft()) << "the hints' hold";
    EXPECT_EQ("5:50/150/done", TasksOf(holder));
    holder.ResumeClock();
    Frame(100);
    holder.Update();
    // Frame() takes milliseconds: 100 of them bring 60 down to 59.9, and the two earlier frames
    // have taken nothing.
    EXPECT_FLOAT_EQ(59.9f, holder.GetTimeLeft());
    // The game timer's own pause gives the holder no time either.
    TGlobals::GetInstance()->SetGamePause(true);
    Frame(100);
    holder.Update();
    EXPECT_FLOAT_EQ(59.9f, holder.GetTimeLeft());
    // The globals outlive this test, so the pause is lifted again for whatever runs next.
    TGlobals::GetInstance()->SetGamePause(false);
}

TEST_F(TaskHolderTest, ATaskDonePaysOnceAndATaskOfAnEarlierPlayStartsDoneAndPaid) {
    SetLevelFile(OneLevel("goal='100' expert='1000' level_time='60'",
                          "customers_catered='2' level_score='50' use_salute='1'"));
    // Kind first, then level. It has to be stored before the holder is made, because the task is
    // expected to be done as soon as the holder exists.
    SetLevelTask(6, 1);
    SetPiastersNumber(10);
    TTaskHolder holder;
    EXPECT_EQ("3:2/0 5:50/0 6:1/0/done", TasksOf(holder));
    EXPECT_EQ(3, holder.GetPiasters()) << "the salute's reward of the earlier play";
    EXPECT_FALSE(holder.AreAllTasksDone());
    // 60 passes the score target of 50 but not the goal of 100, so the task's sound is the only
    // one.
    holder.AddMoney(60);
    Frame();
    holder.Update();
    EXPECT_EQ("complete_task.ogg", Sounds());
    // The level's own count includes the earlier reward, 3 + 3 = 6, while the purse takes the new
    // 3 alone, 10 + 3 = 13.
    EXPECT_EQ(6, holder.GetPiasters());
    EXPECT_EQ(13, GetPiastersNumber()) << "only the new task pays into the purse";
    EXPECT_TRUE(GetLevelTask(5, 1));
    // The mark for the whole level waits for the last task, although two of the three are done and
    // stored by now.
    EXPECT_FALSE(GetLevelTasks(1));
    holder.UpdateTask(3, 1);
    holder.UpdateTask(3, 1);
    Frame();
    holder.Update();
    Frame();
    holder.Update();
    EXPECT_EQ("complete_task.ogg complete_task.ogg", Sounds());
    // The customers task pays 2, which makes 8 here and 15 in the purse.
    EXPECT_EQ(8, holder.GetPiasters());
    EXPECT_EQ(15, GetPiastersNumber());
    EXPECT_TRUE(holder.AreAllTasksDone());
    EXPECT_TRUE(GetLevelTasks(1));

    // The purse saturates.
    SetLevelFile(OneLevel("level_time='60'", "monkey_catered='1'"));
    // One below the largest int, so a reward of 2 or more would wrap if the sum were not held.
    SetPiastersNumber(INT_MAX - 1);
    TTaskHolder full;
    full.UpdateTask(4, 1);
    Frame();
    full.Update();
    EXPECT_EQ(INT_MAX, GetPiastersNumber());
}

TEST_F(TaskHolderTest, ALevelWithoutTasksCountsAsAllDoneAtItsFirstFrame) {
    SetLevelFile(OneLevel("goal='100' level_time='60'"));
    TTaskHolder holder;
    // Having no tasks is not enough in itself: the first Update() decides that all are done, and
    // it also stores the level's mark.
    EXPECT_FALSE(holder.AreAllTasksDone());
    Frame();
    holder.Update();
    EXPECT_TRUE(holder.AreAllTasksDone());
    EXPECT_TRUE(GetLevelTasks(1));
}

TEST_F(TaskHolderTest, CompleteNextTaskDoesTheFirstOpenTaskAndStopsThere) {
    SetLevelFile(OneLevel("goal='1000' expert='2000' level_time='60'",
                          "combo_menu_length='4' customers_catered='2' use_salute='1'"));
    TTaskHolder holder;
    // Reaches the target without an Update(), which is the state the next call has to cope with.
    holder.UpdateTask(0, 4);
    // Kind 0 has reached its target but is not marked yet: the key stops at it and does nothing.
    holder.CompleteNextTask();
    EXPECT_EQ("0:4/4 3:2/0 6:1/0", TasksOf(holder));
    EXPECT_EQ("", Sounds());
    Frame();
    holder.Update();
    // With kind 0 marked by the frame, kind 3 is the first open task. It gets its target as its
    // value and is marked, sounded and stored at once, with no further Update().
    holder.CompleteNextTask();
    EXPECT_EQ("0:4/4/done 3:2/2/done 6:1/0", TasksOf(holder));
    EXPECT_EQ("complete_task.ogg complete_task.ogg", Sounds());
    EXPECT_TRUE(GetLevelTask(3, 1));
    // The first of these two calls finishes kind 6. The second finds no open task and must change
    // nothing.
    holder.CompleteNextTask();
    holder.CompleteNextTask();
    EXPECT_EQ("0:4/4/done 3:2/2/done 6:1/1/done", TasksOf(holder));
    // 2 for the customers and 3 for the salute, as in the test of the rewards, and 2 for kind 0.
    EXPECT_EQ(7, holder.GetPiasters());
}

TEST_F(TaskHolderTest, DeveloperOperationsSetTimeAndMoney) {
    SetLevelFile(OneLevel("goal='100' expert='150' level_time='60' max_bonus='4'"));
    TTaskHolder holder;
    holder.EndTime();
    EXPECT_EQ(0.0f, holder.GetTimeLeftFraction());
    holder.RestartTimer();
    EXPECT_EQ(1.0f, holder.GetTimeLeftFraction());
    // Brings the money to the goal and no further, so the expert mark at 150 stays open.
    holder.ReachGoal();
    EXPECT_TRUE(holder.IsGoalReached());
    EXPECT_FALSE(holder.IsExpertReached());
    holder.ReachExpert();
    // Exactly 150: the money is raised to the mark, not increased by it, which would give 250.
    EXPECT_EQ(150, holder.GetEarned());
}

// Every reader finds a level's element here: a missing level plays the nearest lower one, a
// level below 1 or with none below it is empty; of a level given twice the first counts (named).
TEST_F(TaskHolderTest, TheLevelLookupPlaysTheNearestLowerLevelOrNone) {
    // "level05" and "levelx" must not be taken for levels: their goal of 9 is in no expected row.
    // The second level5, with goal 55, tells a lookup that takes the last one from one that takes
    // the first.
    const std::string file = "<levels><level2 goal='2'/><level5 goal='5'/><level5 goal='55'/><level05 goal='9'/>"
                             "<levelx goal='9'/><level60 goal='60'/></levels>";
    struct Row {
        const char* file;
        int level;
        int goal; // -1: no element
        // A null pointer means that the lookup must log no warning at all.
        const char* warning;
    };
    // The rows keep pointers into the string above, which therefore has to live as long as they
    // do. In level5[1] the count starts at 0, so it means the second level5.
    const Row rows[] = {
        {file.c_str(), 2, 2, nullptr},
        {file.c_str(), 5, 5, "levels/level5[1] is given more than once; the first counts"},
        {file.c_str(), 4, 2, "has no \"level4\"; level 2 is played in its place"},
        {file.c_str(), 7, 5, "has no \"level7\"; level 5 is played in its place"},
        {file.c_str(), 999, 60, "has no \"level999\"; level 60 is played in its place"},
        {file.c_str(), INT_MAX, 60, "level 60 is played in its place"},
        {file.c_str(), 1, -1, "has no \"level1\" nor a level below it"},
        {file.c_str(), 0, -1, "has no level 0: levels start at 1"},
        {file.c_str(), -5, -1, "has no level -5:"},
        {file.c_str(), INT_MIN, -1, "levels start at 1"},
        {"<other><level1 goal='1'/></other>", 1, -1, "has no \"levels\" element"},
        {"this is no XML", 1, -1, "has no \"levels\" element"},
        {"", 1, -1, "has no \"levels\" element"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " level " + std::to_string(row.level));
        SetLevelFile(row.file);
        const size_t logBefore = Log().size();
        const TiXmlElement* element = FindLevelElement(row.level).Xml();
        // Each level element in these files has a goal, so the attribute is there to convert
        // whenever an element is found.
        EXPECT_EQ(row.goal, element ? std::atoi(element->Attribute("goal")) : -1);
        const std::string log = Log().substr(logBefore);
        if (row.warning) {
            EXPECT_NE(std::string::npos, log.find(std::string("Warning: ") + kLevelFilePath)) << log;
            EXPECT_NE(std::string::npos, log.find(row.warning)) << log;
        } else {
            EXPECT_EQ(std::string::npos, log.find("Warning: ")) << log;
        }
    }
}

// A level the file has no element for (at or below it) is empty: nothing is reached, sounded or
// written, whatever its time does.
TEST_F(TaskHolderTest, AnEmptyLevelReachesNothingAndWritesNothing) {
    // Level 3 is the lowest in the file, so 0, -5 and 2 have nothing at or below them to fall back
    // on.
    SetLevelFile("<levels><level3 goal='0' level_time='5'/></levels>");
    for (int level : {0, -5, 2}) {
        SCOPED_TRACE(level);
        // The holder takes the level to play from the stored number, so this comes before it is
        // made.
        StoreLevelNumber(level);
        TTaskHolder holder;
        // Its goal is 0, yet an empty level does not reach it.
        EXPECT_EQ(0, holder.GetGoal());
        for (int i = 0; i < 3; ++i) {
            Frame();
            holder.Update();
        }
        EXPECT_FALSE(holder.IsGoalReached());
        EXPECT_FALSE(holder.IsExpertReached());
        EXPECT_EQ(0.0f, holder.GetTimeLeftFraction());
        EXPECT_EQ("", Sounds());
        // -99 is the answer for a key that was never written. A level that exists but has no tasks
        // is different: it is stored as done at its first frame.
        EXPECT_EQ(-99, Stored(("level" + std::to_string(level) + "_tasks").c_str()));
    }
    // Level 4 plays level 3, whose goal of 0 is reached at once.
    StoreLevelNumber(4);
    // No frame is run here: with a real level behind it, a goal of 0 counts as reached from the
    // start.
    TTaskHolder holder;
    EXPECT_EQ(0, holder.GetGoal());
    EXPECT_TRUE(holder.IsGoalReached());
}

} // namespace
