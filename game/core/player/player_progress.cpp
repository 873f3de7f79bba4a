/*
 * Reads and writes a player's progress by building a text key for each value and passing it to the
 * preference database. Plain numbers go through GetValue and SetValue, equipment records through
 * GetState and SetState, and play counters are read as text. Nothing is cached: the database and
 * the current profile are looked up at each access, so a change of profile takes effect with the
 * next call. RecordLevelResult is where a finished level turns into unlocked levels, finished
 * worlds and a kept result.
 */
#include "game/core/player/player_progress.h"

#include "core/foundation/log.h"
#include "core/shell/TPrefsDB.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/data_ranges.h"
#include "game/core/data/game_utils.h"

#include <algorithm>
#include <cstdint>

using OC50::TString;

namespace {

// The settings own the database, so this pointer dies with them; fetch it anew instead of keeping
// it past a TPlayerSettings::Create or Destroy.
OC50::TPrefsDB* Prefs() {
    TPlayerSettings* settings = TPlayerSettings::GetInstance();
    return settings ? settings->GetPrefsDB() : nullptr;
}

// The profile the database calls current (-1, the installation's values, when none is).
int User(OC50::TPrefsDB& prefs) { return prefs.GetCurrentUser(); }

int GetValue(const TString& key, int defaultValue) {
    OC50::TPrefsDB* prefs = Prefs();
    return prefs ? prefs->GetInt(key, defaultValue, User(*prefs)) : defaultValue;
}

void SetValue(const TString& key, int value) {
    if (OC50::TPrefsDB* prefs = Prefs())
        prefs->SetInt(key, value, User(*prefs), false);
}

// Clamped in 64 bits, so an increment at the ends of int cannot overflow.
int Clamped(int64_t value, int low, int high) { return int(std::clamp<int64_t>(value, low, high)); }

// Only -1 is resolved; any other number passes unchecked into the key, so a range check is the
// caller's task.
int Level(int level) { return level == -1 ? GetLevelNumber() : level; }

int MgLevel(int level) { return level == -1 ? GetMgLevelNumber() : level; }

// With "level_number" at 7, level -1 and "score" give "level7_score".
TString LevelKey(int level, const char* what) { return TString::Format("level%d_%s", Level(level), what); }

TString MgScoreKey(int level) { return TString::Format("mg_level%d_score", MgLevel(level)); }

TString WorldFinishedKey(int world) { return TString::Format("world%d_finished", world); }

TStoreState GetState(const TString& key) {
    TStoreState state;
    OC50::TPrefsDB* prefs = Prefs();
    if (!prefs)
        return state;
    // Taken once, so the size query and the read below ask for the same profile.
    const int user = User(*prefs);
    // The size first: a part record or a longer value must not fill some fields and keep others.
    const int size = prefs->GetBlob(key, nullptr, 0, user);
    // A negative size counts as no record and gives the zero record quietly; a record of the wrong
    // size is logged below.
    if (size < 0)
        return state;
    TStoreState::TStored stored{};
    // The order matters: the read runs only when the size matches the buffer, and FromStored sees
    // the bytes only after a read that returned 0.
    if (size != int(stored.size()) || prefs->GetBlob(key, stored.data(), int(stored.size()), user) != 0 ||
        !state.FromStored(stored.data(), stored.size())) {
        OC50::WriteLog(TString::Format("Warning: \"%s\" holds %d bytes, not a store state of %d; read as empty",
                                       key, size, int(stored.size())));
        return TStoreState();
    }
    return state;
}

void SetState(const TString& key, const TStoreState& state) {
    if (OC50::TPrefsDB* prefs = Prefs()) {
        const TStoreState::TStored stored = state.ToStored();
        prefs->SetBlob(key, stored.data(), int(stored.size()), User(*prefs), false);
    }
}

// A different prefix from LevelKey's: "store7_state" and "level7_state" are two separate records
// of one level.
TString StoreKey(int level) { return TString::Format("store%d_state", Level(level)); }

} // namespace

// The last level of a world still belongs to it: 20 gives 1, 21 gives 2, 40 gives 2, 41 gives 3.
// There is no upper bound, so 61 also gives 3, where GetCurrentWorld gives 4.
int GetWorldForLevel(int level) {
    if (level > 2 * kLevelsPerWorld)
        return 3;
    if (level > kLevelsPerWorld)
        return 2;
    return level > 0 ? 1 : 0;
}

// Uses the stored number without clamping: 0 or less counts as world 1, where GetWorldForLevel
// gives 0.
int GetCurrentWorld() {
    const int level = GetLevelNumber();
    for (int world = 1; world <= 3; ++world)
        if (level <= kLevelsPerWorld * world)
            return world;
    return 4;
}

// For level 25 the world is 2, so the result is 21.
int GetFirstLevelOfWorld() { return (GetCurrentWorld() - 1) * kLevelsPerWorld + 1; }

// Written as level minus the earlier worlds' levels, which cannot overflow at either end of int.
int GetLevelInWorld() { return GetLevelNumber() - kLevelsPerWorld * (GetCurrentWorld() - 1); }

int GetLevelNumber() { return GetValue("level_number", 1); }

void SetLevelNumber(int level) { SetValue("level_number", Clamped(level, 1, kLevelCount)); }

// The sum is made in 64 bits and then clamped: level 59 plus 5 stores 60, level 1 minus 3 stores
// 1.
void AddLevelNumber(int delta) {
    SetValue("level_number", Clamped(int64_t(GetLevelNumber()) + delta, 1, kLevelCount));
}

int GetMaxLevelNumber() { return GetValue("max_level_number", 1); }

int GetCutsceneChapter() { return GetValue("cutscene_chapter", 1); }

void SetCutsceneChapter(int chapter) { SetValue("cutscene_chapter", chapter); }

int GetMgLevelNumber() {
    // Titles, score keys and the level's element all take this number.
    return RangedPreference("mg_level_number", GetValue("mg_level_number", 1), 1, kMgLevelCount);
}

void SetMgLevelNumber(int level) { SetValue("mg_level_number", Clamped(level, 1, kMgLevelCount)); }

// Starts from the number already held to the range, so a stored 9 counts as 6 and a delta of -1
// stores 5.
void AddMgLevelNumber(int delta) {
    SetValue("mg_level_number", Clamped(int64_t(GetMgLevelNumber()) + delta, 1, kMgLevelCount));
}

int GetMgLevelScore(int level) { return GetValue(MgScoreKey(level), 0); }

// An absent score counts as 0, so a first score of 0 or less is not written. The key is built
// once, so the comparison and the write concern the same level.
void SetMgLevelScore(int score, int level) {
    const TString key = MgScoreKey(level);
    if (score > GetValue(key, 0))
        SetValue(key, score);
}

int GetPiastersNumber() { return GetValue("piasters_number", 0); }

// Stored as given, negative numbers included; a limit on the balance is up to the caller.
void SetPiastersNumber(int piasters) { SetValue("piasters_number", piasters); }

int GetMainCharacterNumber() { return GetValue("main_character_number", 0); }

// Only a stored 1 counts as done, unlike GetWorldFinished, which accepts any positive number.
bool GetLevelTasks(int level) { return GetValue(LevelKey(level, "tasks"), 0) == 1; }

void SetLevelTasks(int level) { SetValue(LevelKey(level, "tasks"), 1); }

bool GetLevelTask(int task, int level) {
    return GetValue(TString::Format("level%d_task%d", Level(level), task), 0) == 1;
}

// The number is part of the key: "level3_task2" is independent of "level3_tasks", and setting one
// does not change the other.
void SetLevelTask(int task, int level) { SetValue(TString::Format("level%d_task%d", Level(level), task), 1); }

int GetCollectionItem(int item) {
    // Grades are none, bronze, silver and gold: a stored word past them would scale what it
    // upgrades (a guest's mood, a speed) without end.
    const TString key = TString::Format("collection_item%d", item);
    return RangedPreference(key.CStr(), GetValue(key, 0), 0, kCollectionGold);
}

// Not clamped on the way in: a 7 stays in the database and GetCollectionItem reads it as 3.
void SetCollectionItem(int item, int value) { SetValue(TString::Format("collection_item%d", item), value); }

bool GetTrophy(int trophy) { return GetValue(TString::Format("trophy%d", trophy), 0) == 1; }

void SetTrophy(int trophy, bool won) { SetValue(TString::Format("trophy%d", trophy), won ? 1 : 0); }

int GetPlayCounter(const char* key) {
    OC50::TPrefsDB* prefs = Prefs();
    // Not a data file: a stored preference.
    return prefs ? TextToInt(prefs->GetString(key, "0", User(*prefs))) : 0;
}

// Written as an int but read back as text, so the pair relies on the database handing out a stored
// number as its digits.
void SetPlayCounter(const char* key, int value) { SetValue(key, value); }

bool GetWorldFinished(int world) { return GetValue(WorldFinishedKey(world), 0) > 0; }

int GetLevelScore(int level) { return GetValue(LevelKey(level, "score"), 0); }

void SetLevelScore(int score, int level) {
    const TString key = LevelKey(level, "score");
    if (score > GetValue(key, 0))
        SetValue(key, score);
}

int GetLevelResult(int level) { return GetValue(LevelKey(level, "result"), 0); }

// All checks come before the first write, so a refused result changes nothing. A first win of
// level 20 with result 1 raises the highest level to 21, marks world 1 finished and stores result
// 1; a replay with result 2 then changes only the result.
void RecordLevelResult(int result, int level) {
    if (result == 0)
        return;
    // Resolved before the range check, so that a stored current level outside the range is refused
    // too and the messages name the real level.
    level = Level(level);
    // Any other result would unlock levels and finish worlds as a win does.
    if (result != 1 && result != 2) {
        OC50::WriteLog(TString::Format("Warning: RecordLevelResult: %d is no level result; level %d not recorded",
                                       result, level));
        return;
    }
    if (level < 1 || level > kLevelCount) {
        OC50::WriteLog(TString::Format("Warning: RecordLevelResult: there is no level %d; result %d not recorded",
                                       level, result));
        return;
    }
    // The last level has no successor; the cap keeps the highest level at 60.
    const int next = std::min(level + 1, kLevelCount);
    if (next > GetMaxLevelNumber())
        SetValue("max_level_number", next);
    // Only levels 20, 40 and 60 get here, and the world's other levels are not consulted.
    if (level % kLevelsPerWorld == 0) {
        const int world = GetWorldForLevel(level);
        if (!GetWorldFinished(world))
            SetValue(WorldFinishedKey(world), 1);
    }
    // Results rank by number, so a later goal (1) does not replace an expert result (2).
    const TString key = LevelKey(level, "result");
    if (GetValue(key, 0) < result)
        SetValue(key, result);
}

TStoreState GetStoreState(int level) { return GetState(StoreKey(level)); }

void SetStoreState(const TStoreState& state, int level) { SetState(StoreKey(level), state); }

TStoreState GetLevelState(int level) { return GetState(LevelKey(level, "state")); }

void SetLevelState(const TStoreState& state, int level) { SetState(LevelKey(level, "state"), state); }
