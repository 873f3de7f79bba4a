// The player's progress through the game's own start-up: the module functions on a new profile,
// their clamps, best-value rules and bad stored values, the level results that unlock levels and
// finish worlds, progress without a profile, and a progress session as the file keeps it.
#include "core/shell/TPrefsDB.h"
#include "game/GameRun.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/player/TStoreState.h"
#include "game/core/player/player_progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

// Looks the database up through the settings singleton on each call, so it is usable only while a
// game run keeps the player settings alive; the tests call it from inside a probe.
OC50::TPrefsDB* Prefs() { return TPlayerSettings::GetInstance()->GetPrefsDB(); }

// A fresh single profile, current.
void FreshProfile() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    // Profile 0 is deleted until none is left, so no index has to be adjusted as the list shrinks.
    // Starting from zero profiles makes the new one profile 0 and drops the progress an earlier
    // table row stored.
    while (settings->GetNumUsers() > 0)
        settings->DeleteUser(0);
    settings->CreateNewUser("Ann");
}

// The blank goes before each value but the first, so Join({1, 1, 0}) gives "1 1 0" and an empty
// list gives an empty text. Bool arguments come out as 0 or 1.
std::string Join(std::initializer_list<int> values) {
    std::string text;
    for (int value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

// "max <n> | world <1>,<2>,<3> finished | results <level>:<result>... ".
std::string Unlocks(std::initializer_list<int> levels) {
    // Reads through the getters at the moment of the call, so a row can call it between two writes
    // and get a snapshot of each stage. Results are listed just for the levels passed in.
    std::string text = "max " + std::to_string(GetMaxLevelNumber()) + " | worlds " +
                       Join({GetWorldFinished(1), GetWorldFinished(2), GetWorldFinished(3)}) + " | results";
    for (int level : levels)
        text += " " + std::to_string(level) + ":" + std::to_string(GetLevelResult(level));
    return text;
}

// Prints the stored level with the three values derived from it. With 20 levels to a world, level
// 21 gives world 2, first level 21 and place 21 - 21 + 1 = 1 in that world.
std::string Where() {
    return "level " + std::to_string(GetLevelNumber()) + " world " + std::to_string(GetCurrentWorld()) + " first " +
           std::to_string(GetFirstLevelOfWorld()) + " in world " + std::to_string(GetLevelInWorld());
}

// Writes the key directly, because SetLevelNumber would clamp the value to 1..60 and the
// out-of-range cases could not be set up. User -2 addresses the current profile.
void StoreLevel(int level) { Prefs()->SetInt("level_number", level, -2, false); }

// One table case: the loop makes a fresh profile, calls act, then compares the text from got with
// expected. got may write as well as read when a case needs the state after several steps, so it
// must be called just once per row.
struct Row {
    const char* what;
    std::function<void()> act;
    std::function<std::string()> got;
    std::string expected;
};

// Gives the TEST_F cases their game run. The plain TEST suites carry other names because
// GoogleTest does not let one suite mix TEST and TEST_F.
class PlayerProgressTest : public GameRun {};

// Worlds are 20 levels long, so the cases sit on both sides of each border: 20 and 21, 40 and 41.
// Levels below 1 belong to world 0 and levels past 60 stay in world 3. GetCurrentWorld differs: a
// stored 0 gives world 1 and a stored 61 gives world 4.
TEST(PlayerProgressWorlds, WorldForLevel) {
    struct Case {
        int level, world;
    };
    for (const Case& c : {Case{0, 0}, Case{-1, 0}, Case{INT_MIN, 0}, Case{1, 1}, Case{20, 1}, Case{21, 2}, Case{40, 2},
                          Case{41, 3}, Case{60, 3}, Case{100, 3}, Case{INT_MAX, 3}})
        EXPECT_EQ(c.world, GetWorldForLevel(c.level)) << "level " << c.level;
}

// No game is run here, so the calls have to cope without player settings. Had result 2 for level
// 20 been recorded, the highest level would read 21 and the level's result 2; the expected 1 and 0
// show that it was dropped.
TEST(PlayerProgressWithoutSettings, ReadsGiveTheDefaultsAndWritesAreDropped) {
    SetLevelNumber(7);
    SetPiastersNumber(100);
    RecordLevelResult(2, 20);
    EXPECT_EQ("1 1 0 0 1 1", Join({GetLevelNumber(), GetMaxLevelNumber(), GetPiastersNumber(), GetLevelResult(20),
                                   GetCutsceneChapter(), GetMgLevelNumber()}));
}

TEST_F(PlayerProgressTest, TheFunctionsKeepTheirDefaultsClampsAndBestValues) {
    Probe probe;
    std::vector<std::string> failures;
    // The rows need the started game, so they run inside the probe. Mismatches are gathered as
    // text, so one bad row does not hide the others, and they are reported together after the run.
    probe.afterInit = [&] {
        const Row rows[] = {
            {"a new profile", [] {},
             [] {
                 return Where() + " | " + Unlocks({1, 20}) + " | " +
                        Join({GetCutsceneChapter(), GetMgLevelNumber(), GetMgLevelScore(), GetPiastersNumber(),
                              GetMainCharacterNumber(), GetLevelScore(), GetLevelScore(20), GetLevelTasks(),
                              GetLevelTask(0), GetTrophy(1), GetCollectionItem(3)});
             },
             "level 1 world 1 first 1 in world 1 | max 1 | worlds 0 0 0 | results 1:0 20:0 | 1 1 0 0 0 0 0 0 0 0 0"},
            {"level numbers clamp to 1..60",
             [] {},
             [] {
                 // The writes sit in got because the outcome of each has to be noted before the
                 // next one. The seven inputs give 1 1 1 60 60 60 1.
                 std::string text;
                 for (int level : {0, -5, 1, 60, 61, INT_MAX, INT_MIN}) {
                     SetLevelNumber(level);
                     text += std::to_string(GetLevelNumber()) + " ";
                 }
                 // 60 + INT_MAX does not fit an int, so the addition has to stop at 60 rather than
                 // wrap. Adding INT_MIN then gives 1, and 20 more gives level 21, the first of
                 // world 2.
                 SetLevelNumber(60);
                 AddLevelNumber(1);
                 text += std::to_string(GetLevelNumber()) + " ";
                 AddLevelNumber(INT_MAX);
                 text += std::to_string(GetLevelNumber()) + " ";
                 AddLevelNumber(INT_MIN);
                 text += std::to_string(GetLevelNumber()) + " ";
                 AddLevelNumber(20);
                 return text + Where();
             },
             "1 1 1 60 60 60 1 60 60 1 level 21 world 2 first 21 in world 1"},
            {"mini-game levels clamp to 1..6",
             [] {},
             [] {
                 // Same pattern with 6 as the upper limit: 7 becomes 6, 0 becomes 1 and 3 stays.
                 // Adding INT_MAX then stops at 6, and adding -2 leaves 4.
                 std::string text;
                 for (int level : {7, 0, 3}) {
                     SetMgLevelNumber(level);
                     text += std::to_string(GetMgLevelNumber()) + " ";
                 }
                 AddMgLevelNumber(INT_MAX);
                 text += std::to_string(GetMgLevelNumber()) + " ";
                 AddMgLevelNumber(-2);
                 return text + std::to_string(GetMgLevelNumber());
             },
             "6 1 3 6 4"},
            {"stored level numbers out of range read back as they are",
             [] {},
             [] {
                 // The level number is clamped when set, not when read, so a bad stored number
                 // comes through and the derived values have to cope with it. INT_MAX lands in
                 // world 4 with first level 61, and its place there is 2147483647 - 61 + 1 =
                 // 2147483587.
                 std::string text;
                 for (int level : {0, -1, 61, INT_MAX, INT_MIN}) {
                     StoreLevel(level);
                     text += Where() + "; ";
                 }
                 return text;
             },
             "level 0 world 1 first 1 in world 0; level -1 world 1 first 1 in world -1; "
             "level 61 world 4 first 61 in world 1; level 2147483647 world 4 first 61 in world 2147483587; "
             "level -2147483648 world 1 first 1 in world -2147483648; "},
            {"stored mini-game levels 0 and 99 read back held to 1..6 and address those levels' scores",
             [] {
                 // A stored 0 reads as level 1, so the score 30 goes there; a stored 99 reads as
                 // level 6, which gets the 40. Level numbers passed as arguments are not held to
                 // the range: the scores of levels 0 and 99 come back as 0, not as 30 and 40.
                 Prefs()->SetInt("mg_level_number", 0, -2, false);
                 SetMgLevelScore(30);
                 Prefs()->SetInt("mg_level_number", 99, -2, false);
                 SetMgLevelScore(40);
             },
             [] {
                 return Join({GetMgLevelNumber(), GetMgLevelScore(0), GetMgLevelScore(99), GetMgLevelScore(1)});
             },
             "6 0 0 30"},
            {"scores are kept only when higher",
             [] {
                 // A score set without a level goes to the current level, here 5, which is why
                 // GetLevelScore() and GetLevelScore(5) both read 700.
                 SetLevelNumber(5);
                 SetLevelScore(700);
                 SetLevelScore(500);
                 SetLevelScore(900, 6);
                 SetLevelScore(800, 6);
                 // An unset score counts as 0, so INT_MIN is not higher and level 7 stays at 0. On
                 // level 8, INT_MIN after INT_MAX would fool a comparison done by subtraction,
                 // since the difference overflows.
                 SetLevelScore(INT_MIN, 7);
                 SetLevelScore(INT_MAX, 8);
                 SetLevelScore(INT_MIN, 8);
                 SetMgLevelScore(50, 2);
                 SetMgLevelScore(40, 2);
                 SetMgLevelScore(INT_MAX);
             },
             [] {
                 return Join({GetLevelScore(), GetLevelScore(5), GetLevelScore(6), GetLevelScore(7), GetLevelScore(8),
                              GetMgLevelScore(2), GetMgLevelScore()});
             },
             "700 700 900 0 2147483647 50 2147483647"},
            {"winning level 20 unlocks 21 and finishes world 1; the best result stays",
             [] {
                 // The win unlocks the next level, 21, and because level 20 is the last of world 1
                 // it also marks that world finished.
                 SetLevelNumber(20);
                 RecordLevelResult(1);
             },
             [] {
                 // Joins three snapshots: after result 1, after the better result 2, and after
                 // result 1 again. The last has to equal the second, since a poorer result must
                 // not replace a better one.
                 std::string text = Unlocks({20, 21});
                 RecordLevelResult(2);
                 text += " / " + Unlocks({20});
                 RecordLevelResult(1);
                 return text + " / " + Unlocks({20});
             },
             "max 21 | worlds 1 0 0 | results 20:1 21:0 / max 21 | worlds 1 0 0 | results 20:2 / "
             "max 21 | worlds 1 0 0 | results 20:2"},
            {"level 40 named while the current level is 7",
             [] {
                 // A level passed as an argument wins over the current one: level 40 gets the
                 // result, 41 is unlocked and world 2 is finished, while level 7 keeps 0. World 1
                 // stays unfinished, so finishing a world does not touch the ones before it.
                 SetLevelNumber(7);
                 RecordLevelResult(2, 40);
             },
             [] { return Unlocks({7, 40}); }, "max 41 | worlds 0 1 0 | results 7:0 40:2"},
            {"level 60 unlocks no level 61", [] { RecordLevelResult(2, 60); },
             [] { return Unlocks({60}); }, "max 60 | worlds 0 0 1 | results 60:2"},
            {"a win below the highest unlocked level leaves it",
             [] {
                 // The win at 30 raises the highest level to 31. The win at 3 would unlock just
                 // level 4, so the stored 31 has to stay.
                 RecordLevelResult(1, 30);
                 RecordLevelResult(1, 3);
             },
             [] { return Unlocks({3, 30}); }, "max 31 | worlds 0 0 0 | results 3:1 30:1"},
            {"results that are no win and levels that do not exist record nothing",
             [] {
                 // Only results 1 and 2 on levels 1..60 count. Levels 20, 40 and 60 are good
                 // probes because a result wrongly accepted there would also show up as a finished
                 // world.
                 SetLevelNumber(5);
                 RecordLevelResult(0);
                 RecordLevelResult(0, 60);
                 RecordLevelResult(-1);
                 RecordLevelResult(3, 20);
                 RecordLevelResult(INT_MIN, 40);
                 RecordLevelResult(1, 100);
                 RecordLevelResult(2, 0);
                 RecordLevelResult(1, -2);
                 // SetLevelNumber would turn 61 into 60, a level that exists, so the number is
                 // stored directly to make the default level of the next call one that does not.
                 StoreLevel(61);
                 RecordLevelResult(1);
             },
             [] { return Unlocks({5, 20, 40, 60}); }, "max 1 | worlds 0 0 0 | results 5:0 20:0 40:0 60:0"},
            {"tasks, trophies, collections, piasters and the chapter",
             [] {
                 // The 3 in SetLevelTask(3) is a task of the current level 5, but the 6 in
                 // SetLevelTasks(6) is a level. That is why GetLevelTasks() reads 0 for level 5
                 // and GetLevelTasks(6) reads 1. The piasters have no lower limit: INT_MIN is kept
                 // as given.
                 SetLevelNumber(5);
                 SetLevelTask(3);
                 SetLevelTasks(6);
                 SetTrophy(2, true);
                 SetTrophy(4, true);
                 SetTrophy(4, false);
                 SetCollectionItem(7, 3);
                 SetPiastersNumber(INT_MIN);
                 SetCutsceneChapter(4);
             },
             [] {
                 return Join({GetLevelTask(3), GetLevelTask(3, 5), GetLevelTask(3, 6), GetLevelTasks(), GetLevelTasks(6),
                              GetTrophy(2), GetTrophy(4), GetCollectionItem(7), GetPiastersNumber(),
                              GetCutsceneChapter()});
             },
             "1 1 0 0 1 1 0 3 -2147483648 4"},
        };
        for (const Row& row : rows) {
            // Each row starts from an empty profile, so rows can be added or reordered without
            // changing each other's expected text.
            FreshProfile();
            row.act();
            const std::string got = row.got();
            if (got != row.expected)
                failures.push_back(std::string(row.what) + "\n  got      " + got + "\n  expected " + row.expected);
        }
    };
    EXPECT_EQ(0, Run(probe));
    // GoogleTest evaluates the streamed message only when the check fails, so the list is put
    // together only then.
    EXPECT_TRUE(failures.empty()) << [&] {
        std::string text;
        for (const std::string& failure : failures)
            text += failure + "\n";
        return text;
    }();
    const std::string log = Log();
    // Level 5 in the first warning is the current level, because that call named none; the 61 in
    // the last one comes from the number stored directly.
    for (const char* line : {"Warning: RecordLevelResult: -1 is no level result; level 5 not recorded",
                             "Warning: RecordLevelResult: 3 is no level result; level 20 not recorded",
                             "Warning: RecordLevelResult: there is no level 100; result 1 not recorded",
                             "Warning: RecordLevelResult: there is no level 61; result 1 not recorded"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
}

TEST_F(PlayerProgressTest, WithoutAProfileProgressIsTheInstallations) {
    Probe probe;
    std::string got;
    probe.afterInit = [&] {
        // Here the settings exist but no profile does, and unlike the case without settings the
        // writes are kept, under user -1, the installation. Winning level 12 unlocks 13, hence "12
        // 13 1 5". A failed ASSERT leaves just this lambda, and got then stays empty.
        ASSERT_EQ(-1, TPlayerSettings::GetInstance()->GetCurrentUser());
        SetLevelNumber(12);
        RecordLevelResult(1);
        SetPiastersNumber(5);
        got = Join({GetLevelNumber(), GetMaxLevelNumber(), GetLevelResult(12), GetPiastersNumber(),
                    Prefs()->GetInt("level_number", 0, -1), Prefs()->GetInt("piasters_number", 0, -1),
                    Prefs()->GetNumUsers()});
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("12 13 1 5 12 5 0", got);
}

// Goes by field index rather than by member name, so the text lists the 23 fields in index order
// and a number's place in it is its index.
std::string FieldText(const TStoreState& state) {
    std::string text;
    for (size_t i = 0; i < TStoreState::kFieldCount; ++i)
        text += (i ? "," : "") + std::to_string(state.Field(i));
    return text;
}

// The members set are fields 0, 3, 12, 17 and 22, so the first, the last and some inner ones are
// covered. 258 is 0x0102, whose two low bytes differ, so a swapped byte order would show in the
// stored bytes.
TStoreState SampleState() {
    TStoreState state;
    state.waiter_tray_capacity = 2;
    state.bar_blender = 1;
    state.ice_box[1] = 258;
    state.furniture = 3;
    state.salute = -1;
    return state;
}

TEST_F(PlayerProgressTest, StoreAndLevelStatesAreWholeRecordsOrReadAsEmpty) {
    Probe probe;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        FreshProfile();
        // Calls without a level now work on the keys "store3_state" and "level3_state"; the bad
        // values further down are written under the second.
        SetLevelNumber(3);
        seen.push_back("absent: " + FieldText(GetStoreState()) + " | " + FieldText(GetLevelState()));
        TStoreState extremes;
        // Extremes in the first and last field show that the record is carried whole and that no
        // value is clamped.
        extremes.Field(0) = INT_MIN;
        extremes.Field(22) = INT_MAX;
        // The store state goes to level 3 and the level state to level 4. Level 4's store must
        // then still read as zeros, which shows that the two kinds are kept apart.
        SetStoreState(SampleState());
        SetLevelState(extremes, 4);
        seen.push_back("stored: " + FieldText(GetStoreState(3)) + " | " + FieldText(GetLevelState(4)) +
                       " | level 4's store " + FieldText(GetStoreState(4)));
        // The filler is not zero, so a blob of the wrong size copied even in part would show up as
        // fields of 0x11111111 = 286331153 instead of 0.
        const std::vector<uint8_t> bytes(10000, 0x11);
        struct Bad {
            const char* what;
            int size;  // -1: a text
        };
        // A state is 23 fields of 4 bytes, 92 in all, so 91 and 93 miss it by one byte on either
        // side. Each write replaces the one before under the same key.
        for (const Bad& bad : {Bad{"0 bytes", 0}, Bad{"91 bytes", 91}, Bad{"93 bytes", 93}, Bad{"10000 bytes", 10000},
                               Bad{"a text", -1}}) {
            if (bad.size < 0)
                Prefs()->SetString("level3_state", "a text under a blob key", -2, false);
            else
                Prefs()->SetBlob("level3_state", bytes.data(), bad.size, -2, false);
            seen.push_back(std::string(bad.what) + ": " + FieldText(GetLevelState()));
        }
    };
    EXPECT_EQ(0, Run(probe));
    const std::string zero = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    EXPECT_EQ((std::vector<std::string>{
                  "absent: " + zero + " | " + zero,
                  "stored: 2,0,0,1,0,0,0,0,0,0,0,0,258,0,0,0,0,3,0,0,0,0,-1 | "
                  "-2147483648,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2147483647 | level 4's store " + zero,
                  "0 bytes: " + zero,
                  "91 bytes: " + zero,
                  "93 bytes: " + zero,
                  "10000 bytes: " + zero,
                  "a text: " + zero,
              }),
              seen);
    const std::string log = Log();
    // The text stored as a string has 23 characters, yet its warning speaks of 24 bytes: the
    // terminating zero is counted too.
    for (const char* line : {"Warning: \"level3_state\" holds 0 bytes, not a store state of 92; read as empty",
                             "Warning: \"level3_state\" holds 91 bytes", "Warning: \"level3_state\" holds 93 bytes",
                             "Warning: \"level3_state\" holds 10000 bytes", "Warning: \"level3_state\" holds 24 bytes"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    EXPECT_EQ(std::string::npos, log.find("\"store3_state\" holds")) << "an absent state is no warning";
}

// What a level won at expert and the store after it leave, uncommitted until the commit.
TEST_F(PlayerProgressTest, AProgressSessionReachesTheFileAtTheCommitAndTheNextStartReadsIt) {
    // Used in both runs so that the two texts can be compared directly. The task is read for the
    // current level, so it comes back as 1 only if level number 21 was restored as well.
    auto readBack = [] {
        return Join({GetLevelNumber(), GetMaxLevelNumber(), GetLevelResult(20), GetLevelScore(20), GetLevelTask(2),
                     GetTrophy(3), GetPiastersNumber(), GetWorldFinished(1), GetCurrentWorld()}) +
               " | " + FieldText(GetStoreState(21)) + " | " + LuaEval("GetMaxLevelNumStr()");
    };
    Probe session;
    std::string beforeCommit, afterCommit, first;
    session.afterInit = [&] {
        LuaDo("CreateNewUser('Ann')");
        // The order matters: level 20 has to be current while its result and score are recorded,
        // and level 21 before the store state and the task, since these calls name no level.
        SetLevelNumber(20);
        RecordLevelResult(2);
        SetLevelScore(700);
        SetLevelNumber(21);
        SetStoreState(SampleState());
        SetLevelTask(2);
        SetTrophy(3, true);
        SetPiastersNumber(150);
        // Taken between the last write and the commit, so it shows what had reached the file
        // without one.
        beforeCommit = DumpPrefs();
        TPlayerSettings::GetInstance()->GetPrefsDB()->Commit();
        afterCommit = DumpPrefs();
        first = readBack();
    };
    EXPECT_EQ(0, Run(session));
    // The new profile and its choice as current are on disk at once; the progress waits.
    EXPECT_EQ("install curuser=0\n"
              "user 0 musiclevel=500\n"
              "user 0 name=Ann\n"
              "user 0 soundlevel=750\n"
              "user 0 soundoff=0\n"
              "user 0 voiceoverlevel=750\n",
              beforeCommit);
    // max_level_number and world1_finished were not set by a call of their own; both follow from
    // the win at level 20. In the blob 258 appears as 02010000, lowest byte first, and -1 as
    // ffffffff.
    EXPECT_EQ("install curuser=0\n"
              "user 0 level20_result=2\n"
              "user 0 level20_score=700\n"
              "user 0 level21_task2=1\n"
              "user 0 level_number=21\n"
              "user 0 max_level_number=21\n"
              "user 0 musiclevel=500\n"
              "user 0 name=Ann\n"
              "user 0 piasters_number=150\n"
              "user 0 soundlevel=750\n"
              "user 0 soundoff=0\n"
              "user 0 store21_state=hex:" // fields 0, 3, 12, 17 and 22 (-1)
              "02000000" "00000000" "00000000" "01000000" "00000000" "00000000" "00000000" "00000000"
              "00000000" "00000000" "00000000" "00000000" "02010000" "00000000" "00000000" "00000000"
              "00000000" "03000000" "00000000" "00000000" "00000000" "00000000" "ffffffff\n"
              "user 0 trophy3=1\n"
              "user 0 voiceoverlevel=750\n"
              "user 0 world1_finished=1\n",
              afterCommit);
    EXPECT_EQ("21 21 2 700 1 1 150 1 2 | 2,0,0,1,0,0,0,0,0,0,0,0,258,0,0,0,0,3,0,0,0,0,-1 | 21", first);

    Probe next;
    std::string second;
    // This run only reads. Equal texts show that the progress survived the restart, and the
    // unchanged dump shows that starting and stopping the game did not alter the file.
    next.afterInit = [&] { second = readBack(); };
    EXPECT_EQ(0, Run(next));
    EXPECT_EQ(first, second);
    EXPECT_EQ(afterCommit, DumpPrefs());
}

} // namespace
