#pragma once
// The game's fixed vocabulary: the names the data files and hint scripts use for tasks, hint
// event sources, objects and items, the codes the game works with, and the images and texts
// that belong to them. Lookups compare bytes, case-sensitive, and answer a fixed "not found"
// value instead of failing. Main thread only.

#include "core/foundation/TString.h"
#include "game/core/level/TLevelTask.h"

#include <cstdint>

constexpr int kTaskKindCount = 7;          // 0..6; GetTaskKindByName answers 7 for other names
constexpr int kHintSourceCount = 7;        // 0..6; 7 for other names
constexpr int kStationKindCount = 34;      // 0..33; 34 for other names
constexpr int kItemNameCount = 56;
constexpr int kTrophyCount = 29;
constexpr int kMiniGameFruitCount = 5;

// Object kinds, as the store files and the stations use them.
enum TStationKind : int {
    kTrashBin = 0, kItemTray, kIceCreamBox, kSodaBox, kCooler, kTree01, kTree02, kFruit01, kFruit02, kCoconutBox,
    kBlenderEngine, kBlender, kJuicePlace, kBarCounter, kBarBlender, kDrinkPlace, kDrinkPlate01, kDrinkPlate02,
    kDrinkPlate03, kDrinkPlate04, kPipeTray01, kPipeTray02, kPipeTray03, kIceBox, kTable, kMonkeyTable,
    kCoolerTable, kBlendersTable, kIceBoxesTable, kWall, kCustomersFloor, kWaiterFloor, kSalute, kWaiterTray,
};

// How many objects of a kind one bar holds at most, and its top upgrade grade: the store sells no
// more, the level builds no more, and the station files name no more ("o_table05.xml",
// "tray04_lvl1", "fruit_03", "position03"). Every count that sizes the bar is held to these.
namespace bar {
constexpr int kTopGrade = 4;      // upgrade grades 0 (the unbought spot) to this
constexpr int kTreeSlots = 3;     // fruits of one tree
constexpr int kBlenders = 3;
constexpr int kJuicePlaces = 4;
constexpr int kDrinkPlaces = 4;
constexpr int kDrinkPlates = 4;
constexpr int kPipeTrays = 3;
constexpr int kIceBoxes = 2;
constexpr int kTables = 5;        // one for each customer line
constexpr int kMonkeyTables = 2;
} // namespace bar

// Item codes are bit fields: the simple item in bits 0-3, then one bit or field per kind.
namespace item {
constexpr int32_t kIceCream = 0x1, kSoda = 0x2, kWater = 0x3, kMenu = 0x4, kMoney = 0x5;
constexpr int32_t kSimpleMask = 0xF;
constexpr int32_t kFruit01 = 0x10, kFruit02 = 0x20, kCoconut = 0x40, kJuice01 = 0x80, kJuice02 = 0x100;
constexpr int32_t kDrinkMask = 0xE00, kDrinkStep = 0x200;
constexpr int32_t kCoinMask = 0x7000, kCoinStep = 0x1000;
constexpr int32_t kStarMask = 0x18000, kStarStep = 0x8000;
constexpr int32_t kPipeMask = 0x60000, kPipeStep = 0x20000;
constexpr int32_t kIce = 0x80000;
constexpr int32_t kPiaster = 0x100000;
} // namespace item

int GetTaskKindByName(OC50::TString name);
int GetHintObjectKindByName(OC50::TString name);
int GetStationKindByName(OC50::TString name);
// 0 for a name that is no item.
int GetItemKindByName(OC50::TString name);

// Image names keep "{world}", which the resource manager's lookups replace. Empty when the code
// or index has no image.
OC50::TString GetItemImagePath(int code);
OC50::TString GetTrophyImagePath(int index);
// The trophy's title from the game strings; empty (without a lookup) for an index out of range.
OC50::TString GetTrophyText(int index);
OC50::TString GetMiniGameFruitImagePath(int index);
// The status panel's text of the task: open with current and target, done with the target.
OC50::TString GetTaskText(TLevelTask task);
// The task's completed text with its target, whatever `done` says.
OC50::TString GetTaskCompletedText(TLevelTask task);
// What the task asks of the player in a sentence (a combo: one service again and again), with its
// target; empty for the kinds whose label says it all.
OC50::TString GetTaskAboutText(TLevelTask task);

// The grade bought of collection 0..4 (0: none).
int GetCollectionItem0();
int GetCollectionItem1();
int GetCollectionItem2();
int GetCollectionItem3();
int GetCollectionItem4();

// 1 shows "cursor/arrow_a", anything else "cursor/arrow", each with the hot spot (1, 1); a call
// with the cursor already shown changes nothing.
void SetGameCursor(int cursor);
// The start-up's "cursor/arrow", whatever an earlier game in this process showed.
void ShowStartCursor();
