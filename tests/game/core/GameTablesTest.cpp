// The game's definition tables: every item code up to 0x1FFFFF against the naming rule, the
// name lookups' edge cases as one table, task and trophy texts through a fixture string table in
// the running game, and the collection readers.
#include "core/shell/TPlatform.h"
#include "core/shell/TStringTable.h"
#include "game/GameRun.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;
using OC50::TString;

// The item names from their rule: a stem's base code, plus 0x80000 for "_ice" and n x 0x20000
// for "_pipe0n". Juices and the coconut take pipes, drinks ice and pipes, the rest neither.
std::map<std::string, int> ItemsByRule() {
    // These twelve codes stand alone: no suffix is ever added to them.
    const std::vector<std::pair<std::string, int>> plain = {
        {"icecream", 0x1},        {"soda", 0x2},          {"fruit01", 0x10},          {"fruit02", 0x20},
        {"coin_extra", 0x1000},   {"coin_gold", 0x2000},  {"coin_silver", 0x3000},    {"coin_copper", 0x4000},
        {"star_small", 0x8000},   {"star_medium", 0x10000}, {"star_big", 0x18000},    {"piaster", 0x100000}};
    const std::vector<std::pair<std::string, int>> piped = {{"coconut", 0x40}, {"juice01", 0x80}, {"juice02", 0x100}};
    std::map<std::string, int> items(plain.begin(), plain.end());
    // Gives four names a stem, the bare one and three pipes; juice01_pipe02 is 0x80 + 2 * 0x20000
    // = 0x40080.
    for (const auto& [stem, base] : piped) {
        items[stem] = base;
        for (int n = 1; n <= 3; ++n)
            items[stem + "_pipe0" + std::to_string(n)] = base + n * 0x20000;
    }
    // Gives eight names a drink, since ice and pipe combine freely. For drink02_ice_pipe03 the sum
    // is 0x400 + 0x80000 + 0x60000 = 0xE0400.
    for (int drink = 1; drink <= 4; ++drink) {
        const std::string stem = "drink0" + std::to_string(drink);
        for (int ice = 0; ice <= 1; ++ice)
            for (int n = 0; n <= 3; ++n)
                items[stem + (ice ? "_ice" : "") + (n ? "_pipe0" + std::to_string(n) : "")] =
                    drink * 0x200 + ice * 0x80000 + n * 0x20000;
    }
    // 12 plain, 12 piped and 32 drink names make 56 in all.
    return items;
}

std::string ImageByRule(const std::string& name) {
    // Names whose image file is not called after the item; they must be tried before the general
    // rules below. The "{world}" part stays in the path as literal text, as the lookup returns it
    // unfilled.
    const std::map<std::string, std::string> own = {
        {"icecream", "game/{world}/items/ice_cream01"}, {"soda", "game/{world}/items/soda01"},
        {"star_small", "game/star01"}, {"star_medium", "game/star02"}, {"star_big", "game/star03"}};
    if (own.count(name))
        return own.at(name);
    // Coins and the piaster lie outside the world folders, so their paths have no "{world}".
    if (name.rfind("coin_", 0) == 0 || name == "piaster")
        return "game/" + name;
    // Suffixes are kept, so each ice and pipe variant has an image path of its own.
    return "game/{world}/items/" + name;
}

// Checks both directions: each name the rule builds must give its code and image, and the sweep
// over the codes must find no image that the rule does not account for.
TEST(GameTables, EveryItemNameMapsToItsCodeAndImageAndNoOtherCodeHasOne) {
    const std::map<std::string, int> items = ItemsByRule();
    // Catches a name added to the game's table but not to the rule, which the loop over the rule's
    // names could not notice.
    ASSERT_EQ(items.size(), size_t(kItemNameCount));
    // These three codes have an image but no name in the rule, so they are entered by hand before
    // the named items join them.
    std::map<int, std::string> images = {
        {0x3, "game/{world}/items/water01"}, {0x4, "game/{world}/items/menu"}, {0x5, "game/{world}/items/money"}};
    for (const auto& [name, code] : items) {
        EXPECT_EQ(GetItemKindByName(name.c_str()), code) << name;
        // emplace refuses a key already present, so two names with one code, or a name taking 0x3
        // to 0x5, fail here.
        EXPECT_TRUE(images.emplace(code, ImageByRule(name)).second) << name << " shares its code";
    }
    int withImage = 0;
    for (int code = 0; code <= 0x1FFFFF; ++code) {
        const auto expected = images.find(code);
        const std::string got = Str(GetItemImagePath(code));
        if (expected == images.end()) {
            // A failure is added only for a stray image, as most codes in the sweep rightly have
            // none.
            if (!got.empty())
                ADD_FAILURE() << "code " << code << " has the image " << got;
        } else {
            EXPECT_EQ(got, expected->second) << "code " << code;
            ++withImage;
        }
    }
    // The 56 named items and the 3 codes without a name.
    EXPECT_EQ(withImage, 59);
    // Values on either side of the sweep, then two combinations the rule forbids: a fruit with a
    // pipe and a coconut with ice.
    for (int code : {-1, INT_MIN, 0x7FFFFFFF, 0x200000, 0x10 | 0x20000, 0x40 | 0x80000})
        EXPECT_EQ(Str(GetItemImagePath(code)), "") << code;
}

// Tasks and hints answer 7, stations 34 and items 0 for an unknown name. The first three are one
// past the last valid index; 0 is free for items because no item has that code.
TEST(GameTables, LookupsAnswerTheirNotFoundValueOutsideTheirTables) {
    // A name of 1,048,576 characters, far longer than any entry, must simply not be found.
    const std::string megabyte(1 << 20, 's');
    struct Case {
        const char* lookup;
        std::string name;
        int expected;
    };
    const std::map<std::string, std::function<int(TString)>> lookups = {
        {"task", GetTaskKindByName}, {"hint", GetHintObjectKindByName},
        {"station", GetStationKindByName}, {"item", GetItemKindByName}};
    // Matching is exact: a capital, a trailing blank or one letter more makes a name unknown. An
    // item suffix counts only where the rule allows it, so "juice01_ice" reads 0.
    const std::vector<Case> cases = {
        {"task", "combo_menu_length", 0},  {"task", "use_salute", 6},        {"task", "Use_salute", 7},
        {"task", "use_salute ", 7},        {"task", "", 7},                  {"task", megabyte, 7},
        {"hint", "time", 0},               {"hint", "task_completed", 6},    {"hint", "Time", 7},
        {"hint", "item ", 7},              {"hint", "", 7},                  {"hint", megabyte, 7},
        {"station", "trash_bin", 0},       {"station", "cutomers_floor", 30}, {"station", "customers_floor", 34},
        {"station", "waiter_tray", 33},    {"station", "Wall", 34},          {"station", "wall ", 34},
        {"station", "", 34},               {"station", megabyte, 34},
        {"item", "soda", 2},               {"item", "Soda", 0},              {"item", "soda ", 0},
        {"item", "", 0},                   {"item", megabyte, 0},            {"item", "drink02_ice_pipe03", 0xE0400},
        {"item", "star_big", 0x18000},     {"item", "piaster", 0x100000},    {"item", "fruit01_pipe01", 0},
        {"item", "juice01_ice", 0},        {"item", "water", 0},             {"item", "coin_gold_pipe01", 0},
    };
    // The name is cut to 40 characters in the message, or a failing megabyte name would flood the
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(lookups.at(c.lookup)(TString(c.name.c_str())), c.expected)
            << c.lookup << " \"" << c.name.substr(0, 40) << "\"";

    struct Image {
        std::function<TString(int)> of;
        int index;
        std::string expected;
    };
    // Each index table is tried at its first and last entry, one past the end and below zero:
    // trophies run from 0 to 28, fruits from 0 to 4.
    const std::vector<Image> images = {
        {GetItemImagePath, 0xE0400, "game/{world}/items/drink02_ice_pipe03"},
        {GetItemImagePath, 0x18000, "game/star03"},
        {GetItemImagePath, 0x100000, "game/piaster"},
        {GetItemImagePath, 0x10 | 0x20000, ""},
        {GetTrophyImagePath, 0, "trophies/trophy_drink_100"},
        {GetTrophyImagePath, 28, "trophies/trophy_all_trophies"},
        {GetTrophyImagePath, 29, ""},
        {GetTrophyImagePath, -1, ""},
        {GetTrophyImagePath, INT_MIN, ""},
        {GetMiniGameFruitImagePath, 0, "minigame/objects/fruit01"},
        {GetMiniGameFruitImagePath, 4, "minigame/objects/fruit05"},
        {GetMiniGameFruitImagePath, 5, ""},
        {GetMiniGameFruitImagePath, -1, ""},
        {GetMiniGameFruitImagePath, INT_MIN, ""},
        // No lookup is made outside the table, so these need no string table.
        {GetTrophyText, 29, ""},
        {GetTrophyText, -1, ""},
        {GetTrophyText, INT_MIN, ""},
    };
    for (const Image& image : images)
        EXPECT_EQ(Str(image.of(image.index)), image.expected) << image.index;
}

// Every field has a different value, so a copy that drops or swaps one shows; done reads as 1
// among the ints.
TEST(GameTables, ALevelTaskIsCopiedWhole) {
    const TLevelTask task(3, 20, 7, true);
    const TLevelTask copy(task);
    EXPECT_EQ(std::vector<int>({copy.kind, copy.target, copy.current, copy.done}), std::vector<int>({3, 20, 7, 1}));
}

// Needed as a suite of its own, since googletest does not let TEST and TEST_F share a suite name.
class GameTablesTest : public GameRun {};

// Texts come from the string table the game loaded, here with a fixture's rows added.
TEST_F(GameTablesTest, TaskAndTrophyTextsComeFromTheGameStrings) {
    Probe probe;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        OC50::TStringTable* table = OC50::TPlatform::GetInstance()->GetStringTable();
        // A failed assertion leaves only this lambda, not the test; seen then stays empty and the
        // comparison below fails too.
        ASSERT_TRUE(table->Load(TString((std::string("::") + QZ_GAME_FIXTURES + "/strings_tables.xml").c_str())));
        // The done flag alone picks the text: 7 of 20 marked done reads as completed, while
        // INT_MAX of INT_MIN, not done, still reads as progress. Kinds 7, -1 and INT_MIN have no
        // text.
        for (const TLevelTask& task : {TLevelTask(3, 20, 7, false), TLevelTask(3, 20, 7, true),
                                       TLevelTask(3, INT_MIN, INT_MAX, false), TLevelTask(7, 20, 7, false),
                                       TLevelTask(7, 20, 7, true), TLevelTask(-1, 1, 1, false),
                                       TLevelTask(INT_MIN, 1, 1, true)})
            seen.push_back(std::to_string(task.kind) + ": \"" + Str(GetTaskText(task)) + "\" / \"" +
                           Str(GetTaskCompletedText(task)) + "\"");
        // 28 is the last trophy; 29 and -1 fall outside the table and read empty.
        for (int index : {15, 28, 29, -1})
            seen.push_back("trophy " + std::to_string(index) + ": \"" + Str(GetTrophyText(index)) + "\"");
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "3: \"Customers served: 7 of 20\" / \"All 20 customers served\"",
                        "3: \"All 20 customers served\" / \"All 20 customers served\"",
                        "3: \"Customers served: 2147483647 of -2147483648\" / \"All -2147483648 customers served\"",
                        "7: \"\" / \"\"",
                        "7: \"\" / \"\"",
                        "-1: \"\" / \"\"",
                        "-2147483648: \"\" / \"\"",
                        "trophy 15: \"Tipped 1,000\"",
                        "trophy 28: \"Every trophy\"",
                        "trophy 29: \"\"",
                        "trophy -1: \"\"",
                    }));
}

TEST_F(GameTablesTest, CollectionReadersAnswerTheirCollectionsGrade) {
    Probe probe;
    std::vector<int> grades;
    probe.afterInit = [&] {
        // The grades are stored with a player, so one is made before any is set.
        TPlayerSettings::GetInstance()->CreateNewUser("Ann");
        // Each reader its own collection: one collection at a time gets a grade.
        for (int n = 0; n < 5; ++n) {
            // All five are written in each round, which also clears the 2 left by the round
            // before.
            for (int c = 0; c < 5; ++c)
                SetCollectionItem(c, c == n ? 2 : 0);
            // A braced list is evaluated from left to right, so the grades are stored in
            // collection order.
            for (int grade : {GetCollectionItem0(), GetCollectionItem1(), GetCollectionItem2(), GetCollectionItem3(),
                              GetCollectionItem4()})
                grades.push_back(grade);
        }
        // A stored grade past gold reads gold.
        SetCollectionItem(4, 14);
        // The stored 14 comes back as 3, the gold grade.
        grades.push_back(GetCollectionItem4());
    };
    EXPECT_EQ(0, Run(probe));
    // Five rounds of five with the 2 moving one place on each time, then the held grade; a reader
    // of the wrong collection would put a 2 out of place.
    EXPECT_EQ(grades, (std::vector<int>{2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 3}));
}

} // namespace
