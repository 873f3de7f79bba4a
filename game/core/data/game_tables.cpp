/*
 * Maps the names in data files and hint scripts to the numbers the game works with, and maps those
 * numbers to image paths and game texts. Most lookups walk constant tables in which an entry's
 * position is its kind or index, so tables that describe the same thing must keep one common
 * order. Items differ: each row of kItems carries its own code, and the lookup by name and the
 * lookup by code both search that one table. Texts are fetched through GameString, which fills in
 * the numbers a label asks for. The cursor functions at the end share gGameCursor, which records
 * the arrow that was last set.
 */
#include "game/core/data/game_tables.h"

#include "core/foundation/log.h"
#include "core/render/TTexture.h"
#include "core/shell/TPlatform.h"
#include "game/core/data/TGameStrings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"

#include <string_view>

using OC50::TString;

namespace {

// The view borrows the string's buffer without copying it, so it may be used only while the
// TString lives and stays unchanged.
std::string_view Bytes(const TString& text) {
    return std::string_view(text.CStr(), static_cast<size_t>(text.ByteLength()));
}

// The position of the name in the table; `count` when it is not there.
template <size_t N> int IndexOf(const char* const (&names)[N], const TString& name) {
    // Comparing views tests length as well as bytes, so "combo_menu" does not match
    // "combo_menu_length".
    const std::string_view wanted = Bytes(name);
    for (size_t i = 0; i < N; ++i)
        if (wanted == names[i])
            return static_cast<int>(i);
    // The table size doubles as the "not found" answer: an unknown task name gives 7, which
    // InRange later rejects against kTaskKindCount.
    return static_cast<int>(N);
}

// Index arguments count as unsigned: a negative index is out of range.
bool InRange(int index, int count) { return static_cast<unsigned>(index) < static_cast<unsigned>(count); }

// The position here is the task kind and also indexes the four label tables below, so
// "level_score" is entry 5 in each of them. A new kind needs a row in every one; a forgotten last
// entry would be a null pointer, which IndexOf cannot compare.
const char* const kTaskNames[kTaskKindCount] = {
    "combo_menu_length", "combo_order_length", "combo_money_length", "customers_catered",
    "monkey_catered",    "level_score",        "use_salute",
};

// Labels for an open task; GetTaskText hands them the current count first and the target second.
const char* const kTaskLabels[kTaskKindCount] = {
    "lbl_task_combo_menu_length", "lbl_task_combo_order_length", "lbl_task_combo_money_length",
    "lbl_task_customers_catered", "lbl_task_monkey_catered",     "lbl_task_level_score",
    "lbl_task_use_salute",
};

// Labels for a finished task; GetTaskCompletedText hands them the target alone. Every kind needs
// an entry, because the table for a target of one falls back to this one where it holds null.
const char* const kTaskCompletedLabels[kTaskKindCount] = {
    "lbl_task_completed_combo_menu_length", "lbl_task_completed_combo_order_length",
    "lbl_task_completed_combo_money_length", "lbl_task_completed_customers_catered",
    "lbl_task_completed_monkey_catered",     "lbl_task_completed_level_score",
    "lbl_task_completed_use_salute",
};

// What a task asks, for the kinds whose label a newcomer cannot read alone.
const char* const kTaskAboutLabels[kTaskKindCount] = {
    "lbl_task_about_combo_menu_length", "lbl_task_about_combo_order_length", "lbl_task_about_combo_money_length",
    nullptr, nullptr, nullptr, nullptr,
};

// The completed label for a target of one, where the count's noun would read wrong in the plural.
const char* const kTaskCompletedOneLabels[kTaskKindCount] = {
    nullptr, nullptr, nullptr, "lbl_task_completed_customers_catered_one", "lbl_task_completed_monkey_catered_one",
    nullptr, "lbl_task_completed_use_salute_one",
};

// The position is the number GetHintObjectKindByName answers, so reordering the entries renumbers
// the hint sources.
const char* const kHintSourceNames[kHintSourceCount] = {
    "time", "customer", "monkey", "waiter", "station", "item", "task_completed",
};

// The hint scripts' spelling, "cutomers_floor" included.
const char* const kStationNames[kStationKindCount] = {
    "trash_bin",      "item_tray",      "ice_cream_box",   "soda_box",      "cooler",        "tree01",
    "tree02",         "fruit01",        "fruit02",         "coconut_box",   "blender_engine", "blender",
    "juice_place",    "bar_counter",    "bar_blender",     "drink_place",   "drink_plate01", "drink_plate02",
    "drink_plate03",  "drink_plate04",  "pipe_tray01",     "pipe_tray02",   "pipe_tray03",   "ice_box",
    "table",          "monkey_table",   "cooler_table",    "blenders_table", "ice_boxes_table", "wall",
    "cutomers_floor", "waiter_floor",   "salute",          "waiter_tray",
};

// One item row. Codes must stay unique, because a search by code stops at the first match and a
// second row with the same code would never be reached. An example of a composed code:
// "drink02_ice_pipe01" is 0x400 + 0x80000 + 0x20000 = 0xA0400.
struct ItemRow {
    const char* name;  // null for the codes that have an image but no name
    int32_t code;
    const char* image;
};

// Every named item and every code with an image: the stem's base code plus 0x80000 for "_ice"
// and n x 0x20000 for "_pipe0n".
const ItemRow kItems[] = {
    {"soda", 0x2, "game/{world}/items/soda01"},
    {"icecream", 0x1, "game/{world}/items/ice_cream01"},
    {"fruit01", 0x10, "game/{world}/items/fruit01"},
    {"fruit02", 0x20, "game/{world}/items/fruit02"},
    {"coconut", 0x40, "game/{world}/items/coconut"},
    {"coconut_pipe01", 0x20040, "game/{world}/items/coconut_pipe01"},
    {"coconut_pipe02", 0x40040, "game/{world}/items/coconut_pipe02"},
    {"coconut_pipe03", 0x60040, "game/{world}/items/coconut_pipe03"},
    {"juice01", 0x80, "game/{world}/items/juice01"},
    {"juice01_pipe01", 0x20080, "game/{world}/items/juice01_pipe01"},
    {"juice01_pipe02", 0x40080, "game/{world}/items/juice01_pipe02"},
    {"juice01_pipe03", 0x60080, "game/{world}/items/juice01_pipe03"},
    {"juice02", 0x100, "game/{world}/items/juice02"},
    {"juice02_pipe01", 0x20100, "game/{world}/items/juice02_pipe01"},
    {"juice02_pipe02", 0x40100, "game/{world}/items/juice02_pipe02"},
    {"juice02_pipe03", 0x60100, "game/{world}/items/juice02_pipe03"},
    {"drink01", 0x200, "game/{world}/items/drink01"},
    {"drink02", 0x400, "game/{world}/items/drink02"},
    {"drink03", 0x600, "game/{world}/items/drink03"},
    {"drink04", 0x800, "game/{world}/items/drink04"},
    {"drink01_ice", 0x80200, "game/{world}/items/drink01_ice"},
    {"drink02_ice", 0x80400, "game/{world}/items/drink02_ice"},
    {"drink03_ice", 0x80600, "game/{world}/items/drink03_ice"},
    {"drink04_ice", 0x80800, "game/{world}/items/drink04_ice"},
    {"drink01_pipe01", 0x20200, "game/{world}/items/drink01_pipe01"},
    {"drink02_pipe01", 0x20400, "game/{world}/items/drink02_pipe01"},
    {"drink03_pipe01", 0x20600, "game/{world}/items/drink03_pipe01"},
    {"drink04_pipe01", 0x20800, "game/{world}/items/drink04_pipe01"},
    {"drink01_pipe02", 0x40200, "game/{world}/items/drink01_pipe02"},
    {"drink02_pipe02", 0x40400, "game/{world}/items/drink02_pipe02"},
    {"drink03_pipe02", 0x40600, "game/{world}/items/drink03_pipe02"},
    {"drink04_pipe02", 0x40800, "game/{world}/items/drink04_pipe02"},
    {"drink01_pipe03", 0x60200, "game/{world}/items/drink01_pipe03"},
    {"drink02_pipe03", 0x60400, "game/{world}/items/drink02_pipe03"},
    {"drink03_pipe03", 0x60600, "game/{world}/items/drink03_pipe03"},
    {"drink04_pipe03", 0x60800, "game/{world}/items/drink04_pipe03"},
    {"drink01_ice_pipe01", 0xA0200, "game/{world}/items/drink01_ice_pipe01"},
    {"drink02_ice_pipe01", 0xA0400, "game/{world}/items/drink02_ice_pipe01"},
    {"drink03_ice_pipe01", 0xA0600, "game/{world}/items/drink03_ice_pipe01"},
    {"drink04_ice_pipe01", 0xA0800, "game/{world}/items/drink04_ice_pipe01"},
    {"drink01_ice_pipe02", 0xC0200, "game/{world}/items/drink01_ice_pipe02"},
    {"drink02_ice_pipe02", 0xC0400, "game/{world}/items/drink02_ice_pipe02"},
    {"drink03_ice_pipe02", 0xC0600, "game/{world}/items/drink03_ice_pipe02"},
    {"drink04_ice_pipe02", 0xC0800, "game/{world}/items/drink04_ice_pipe02"},
    {"drink01_ice_pipe03", 0xE0200, "game/{world}/items/drink01_ice_pipe03"},
    {"drink02_ice_pipe03", 0xE0400, "game/{world}/items/drink02_ice_pipe03"},
    {"drink03_ice_pipe03", 0xE0600, "game/{world}/items/drink03_ice_pipe03"},
    {"drink04_ice_pipe03", 0xE0800, "game/{world}/items/drink04_ice_pipe03"},
    {"coin_copper", 0x4000, "game/coin_copper"},
    {"coin_silver", 0x3000, "game/coin_silver"},
    {"coin_gold", 0x2000, "game/coin_gold"},
    {"coin_extra", 0x1000, "game/coin_extra"},
    {"star_small", 0x8000, "game/star01"},
    {"star_medium", 0x10000, "game/star02"},
    {"star_big", 0x18000, "game/star03"},
    {"piaster", 0x100000, "game/piaster"},
    {nullptr, 0x3, "game/{world}/items/water01"},
    {nullptr, 0x4, "game/{world}/items/menu"},
    {nullptr, 0x5, "game/{world}/items/money"},
};

// Each label serves twice, as the key of the trophy's title in the game strings and as its image
// name under "trophies/". Renaming one therefore means renaming both, and moving one changes which
// trophy an index means.
const char* const kTrophyLabels[kTrophyCount] = {
    "trophy_drink_100",    "trophy_drink_500",     "trophy_drink_1000",    "trophy_juice_100",
    "trophy_juice_500",    "trophy_juice_1000",    "trophy_customer_250",  "trophy_customer_1500",
    "trophy_customer_3000", "trophy_monkey_250",   "trophy_monkey_1500",   "trophy_monkey_3000",
    "trophy_salute_50",    "trophy_salute_100",    "trophy_salute_150",    "trophy_tips_1000",
    "trophy_tips_10000",   "trophy_tips_100000",   "trophy_world01",       "trophy_world02",
    "trophy_world03",      "trophy_tasks_20",      "trophy_tasks_40",      "trophy_tasks_60",
    "trophy_expert_20",    "trophy_expert_40",     "trophy_expert_60",     "trophy_all_collections",
    "trophy_all_trophies",
};

TString Decimal(int32_t value) { return TString::FormatPrintf("%d", value); }

// GetStringXML takes five values; the texts here need two at most, so the last three are passed
// empty.
TString GameString(const char* label, const TString& value1 = TString(), const TString& value2 = TString()) {
    return TGameStrings::GetInstance()->GetStringXML(label, value1, value2, TString(), TString(), TString());
}

} // namespace

// The named items plus the three rows that have only a code and an image. Adding a named item
// without raising kItemNameCount stops the build here.
static_assert(sizeof(kItems) / sizeof(kItems[0]) == kItemNameCount + 3);

int GetTaskKindByName(TString name) { return IndexOf(kTaskNames, name); }

int GetHintObjectKindByName(TString name) { return IndexOf(kHintSourceNames, name); }

// The position equals the TStationKind value, for example "ice_box" is 23 and so is kIceBox, so
// the name table and the enum must change together.
int GetStationKindByName(TString name) { return IndexOf(kStationNames, name); }

// Unlike the other name lookups this answers the row's code, not its position. No row has the code
// 0, so 0 can stand for "no such item".
int GetItemKindByName(TString name) {
    const std::string_view wanted = Bytes(name);
    // The null test comes first because the rows without a name cannot be compared with a text.
    for (const ItemRow& row : kItems)
        if (row.name && wanted == row.name)
            return row.code;
    return 0;
}

// The whole code must match; bits are not taken apart. A combination without its own row, such as
// 0x80040 (a coconut with the ice bit), gives an empty path rather than the plain coconut's
// picture.
TString GetItemImagePath(int code) {
    for (const ItemRow& row : kItems)
        if (row.code == code)
            return TString(row.image);
    return TString();
}

TString GetTrophyImagePath(int index) {
    if (!InRange(index, kTrophyCount))
        return TString();
    // Index 18, for example, gives "trophies/trophy_world01".
    return TString("trophies/") + TString(kTrophyLabels[index]);
}

TString GetTrophyText(int index) {
    if (!InRange(index, kTrophyCount))
        return TString();
    return GameString(kTrophyLabels[index]);
}

TString GetMiniGameFruitImagePath(int index) {
    if (!InRange(index, kMiniGameFruitCount))
        return TString();
    // The files count from one and the index from zero: index 0 gives "fruit01" and index 4 gives
    // "fruit05".
    return TString::FormatPrintf("minigame/objects/fruit%02d", index + 1);
}

// The kind is checked before it indexes a table, so a task whose name was not recognised (kind 7)
// yields an empty text.
TString GetTaskText(TLevelTask task) {
    if (!InRange(task.kind, kTaskKindCount))
        return TString();
    // A finished task shows only its target, so the current count is dropped on this path.
    if (task.done)
        return GetTaskCompletedText(task);
    // Kind 3 with 4 of 10 done asks for "lbl_task_customers_catered" with the values "4" and "10".
    return GameString(kTaskLabels[task.kind], Decimal(task.current), Decimal(task.target));
}

// Checks the kind again because it can be called directly, not only through GetTaskText.
TString GetTaskCompletedText(TLevelTask task) {
    if (!InRange(task.kind, kTaskKindCount))
        return TString();
    const char* one = kTaskCompletedOneLabels[task.kind];
    // With a target of 1, kind 3 takes its "_one" label, while kind 5 has none and keeps the usual
    // label. The target is passed either way.
    return GameString(task.target == 1 && one ? one : kTaskCompletedLabels[task.kind], Decimal(task.target));
}

TString GetTaskAboutText(TLevelTask task) {
    // The range test must stand first, since the second test already reads the table with the
    // kind. Kinds 3 to 6 hold null there and give an empty text without a lookup.
    if (!InRange(task.kind, kTaskKindCount) || !kTaskAboutLabels[task.kind])
        return TString();
    return GameString(kTaskAboutLabels[task.kind], Decimal(task.target));
}

// These five functions each fix one index of GetCollectionItem and store nothing themselves, so
// every call asks anew.
int GetCollectionItem0() { return GetCollectionItem(0); }
int GetCollectionItem1() { return GetCollectionItem(1); }
int GetCollectionItem2() { return GetCollectionItem(2); }
int GetCollectionItem3() { return GetCollectionItem(3); }
int GetCollectionItem4() { return GetCollectionItem(4); }

namespace {
// The cursor now shown: 0 the arrow that start-up sets, 1 the active arrow.
int gGameCursor = 0;
} // namespace

// Switches between the two arrows and remembers the one shown, so repeated calls with the same
// value do no work.
void SetGameCursor(int cursor) {
    // Only 0 or 1 is ever stored, so any other value passes this test and sets the plain arrow
    // again.
    if (cursor == gGameCursor)
        return;
    const char* name = cursor == 1 ? "cursor/arrow_a" : "cursor/arrow";
    TResourceManager* resources = TResourceManager::GetInstance();
    // Without a resource manager the image is null, which ends in the same warning as an image
    // that was not found.
    const std::shared_ptr<OC50::TTexture> image = resources ? resources->GetCursorTexture(name) : nullptr;
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    // Without its image the cursor stays as it is: a null image would show the system arrow
    // while the game believed its own was shown.
    if (!image || !platform) {
        OC50::WriteLog(TString::Format("Warning: SetGameCursor: no cursor image \"%s\"", name));
        return;
    }
    platform->SetCursor(image, 1, 1);
    // Stored only after the platform has received the image. A failed attempt leaves the old
    // value, so the next call with the same cursor tries again.
    gGameCursor = cursor == 1 ? 1 : 0;
}

// Does not go through SetGameCursor, whose early return would skip the work once the record reads
// 0.
void ShowStartCursor() {
    // What an earlier game in this process showed last is gone with its window.
    gGameCursor = 0;
    TResourceManager* resources = TResourceManager::GetInstance();
    // A null image is passed on here on purpose of the call's form: at start-up there is no
    // earlier cursor of this game to keep, so the system arrow stands in.
    if (OC50::TPlatform* platform = OC50::TPlatform::GetInstance())
        platform->SetCursor(resources ? resources->GetCursorTexture("cursor/arrow") : nullptr, 1, 1);
}
