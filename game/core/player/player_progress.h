#pragma once
// The current player's progress, kept as values of the current profile in the player settings'
// preference database (the installation's values when no profile is current). Writes stay in
// memory until the next commit: the level's end, an option change or shutdown. Without the
// player settings reads give their defaults and writes are dropped. Main thread only.
//
#include "game/core/player/TStoreState.h"

// A level argument of -1 is the current level ("level_number"); the mini-game score functions
// take -1 as the current mini-game level.

constexpr int kLevelCount = 60;
constexpr int kLevelsPerWorld = 20;
constexpr int kMgLevelCount = 6;
// Five collections, each graded 0 none, 1 bronze, 2 silver to 3 gold.
constexpr int kCollectionCount = 5;
constexpr int kCollectionGold = 3;

// 3 above 40, 2 above 20, 1 above 0, else 0.
int GetWorldForLevel(int level);
// The world of the current level; 4 past the last level.
int GetCurrentWorld();
int GetFirstLevelOfWorld();
int GetLevelInWorld();

int GetLevelNumber();
// Clamped to 1..60.
void SetLevelNumber(int level);
void AddLevelNumber(int delta);
int GetMaxLevelNumber();

int GetCutsceneChapter();
void SetCutsceneChapter(int chapter);

// A stored number outside 1..6 reads held to it (named once).
int GetMgLevelNumber();
// Clamped to 1..6.
void SetMgLevelNumber(int level);
void AddMgLevelNumber(int delta);
int GetMgLevelScore(int level = -1);
// Kept only when higher than the stored score.
void SetMgLevelScore(int score, int level = -1);

int GetPiastersNumber();
void SetPiastersNumber(int piasters);
int GetMainCharacterNumber();

bool GetLevelTasks(int level = -1);
void SetLevelTasks(int level = -1);
bool GetLevelTask(int task, int level = -1);
void SetLevelTask(int task, int level = -1);

// A collection's grade: 0 none to 3 gold; a stored word outside reads held to it (named once).
int GetCollectionItem(int item);
void SetCollectionItem(int item, int value);
bool GetTrophy(int trophy);
void SetTrophy(int trophy, bool won);
bool GetWorldFinished(int world);
// A running total of the player's play ("drink_counter" and the others); a stored value that is
// no number reads as its leading digits (none: 0), one past the int range as the nearest end.
int GetPlayCounter(const char* key);
void SetPlayCounter(const char* key, int value);

int GetLevelScore(int level = -1);
// Kept only when higher than the stored score.
void SetLevelScore(int score, int level = -1);
int GetLevelResult(int level = -1);
// A won level (result 1 goal, 2 expert) unlocks the next one, finishes its world when it is the
// world's last, and keeps the better result. Result 0 records nothing; any other result, or a
// level outside 1..60, is logged and records nothing.
void RecordLevelResult(int result, int level = -1);

// The equipment bought in the store before a level, and the equipment a level starts with at
// least. A stored value that is not a whole record reads as the all-zero record, with a warning.
TStoreState GetStoreState(int level = -1);
void SetStoreState(const TStoreState& state, int level = -1);
TStoreState GetLevelState(int level = -1);
void SetLevelState(const TStoreState& state, int level = -1);
