// Store prices, price tags, object configuration and the cost tables against the fixture files
// of world 2, mounted into the running game's asset tree: which key, file and element each kind
// reads, a store-state cost summed by hand, damaged records priced, bad price
// texts, missing documents and elements, and the cost files loaded once, twice and damaged.
#include "core/foundation/file_map.h"
#include "game/GameRun.h"
#include "game/core/GameFixtures.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/TStoreState.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;
using OC50::TString;

// Enters the fixture tree's files over the sample tree's (as memory files under their asset
// names) and lists the tree again, with world 2 current.
void UseWorld02Fixtures() {
    namespace fs = std::filesystem;
    // Static, so that the names and bytes handed to RegisterMemoryFile stay valid after this
    // function returns. A map also keeps its entries in place while others are added. A later call
    // in the same process finds the entries by name and assigns the same files over them.
    static std::map<std::string, std::string> files;
    const fs::path tree = fs::path(QZ_GAME_FIXTURES) / "store_world02";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
        if (!entry.is_regular_file())
            continue;
        // Binary mode keeps the bytes as they are on disk: no line end is translated, so the
        // registered size matches the file.
        std::ifstream in(entry.path(), std::ios::binary);
        // The path below the fixture folder is the asset name. generic_string() writes it with
        // forward slashes on any platform, so config/world02/o_cooler.xml below the folder enters
        // under exactly that name.
        std::string& bytes = files[fs::relative(entry.path(), tree).generic_string()];
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Registered in a second pass, when no entry is being written any more, so the data pointer
    // and the size taken from an entry belong to its final contents.
    for (const auto& [name, bytes] : files)
        OC50::RegisterMemoryFile(name.c_str(), bytes.data(), unsigned(bytes.size()));
    TPlayerSettings::GetInstance()->CreateNewUser("Ann");
    // Level 21 is what selects the world02 files. The test of missing documents sets 41 after this
    // call and gets the world03 names instead.
    SetLevelNumber(21);
    // Last on purpose: the listing is made anew once the memory files are registered, so that the
    // lookups which follow find the fixture files.
    TResourceManager::Create();
}

// The element's name and the fixture file it stands in ("-" for none).
std::string Where(OC50::TDataElement element) {
    if (!element)
        return "-";
    // The fixture files carry their own name in the "file" attribute of the root, the parent of
    // the elements looked up. An element with no parent, or whose parent lacks the attribute,
    // gives "?" and shows up as a mismatch in the comparison.
    const OC50::TDataElement root = element->Parent();
    const std::string file = root && root->Has("file") ? root->KeyText("file").CStr() : "?";
    return file + ":" + element->Value();
}

// Adds nothing to GameRun; it gives the tests below their suite name and the base's Run() and
// Log().
class StoreConfigTest : public GameRun {};

// The lookups need a started game, so they run inside the probe's afterInit and leave their
// answers as text. The comparison follows once Run() has returned.
TEST_F(StoreConfigTest, EachKindReadsItsKeyFileAndElement) {
    // Level 3, index 1 (written 02), layout 2, unless the row says otherwise.
    struct Row {
        int kind;
        int price;         // the attribute the kind's key names; 0: no key
        std::string tag;   // the tag element, "-" for none
        // In the form Where() writes, file and element, such as "o_cooler:lvl3"; "-" when the
        // lookup finds no element.
        std::string config;
        // The defaults let a row end after its config; the later rows give all three values. An
        // index is written one higher than it counts: at level 2, index 0 reads ice_box01_lvl2 for
        // 912 and index 1 reads ice_box02_lvl2 for 922.
        int level = 3, index = 1, layout = 2;
    };
    // Different price attributes in these rows have different prices, so a lookup that reads the
    // wrong key shows as a wrong number. Kind 12 keeps its price of 502 at level 5 because its key
    // holds the index and no level, while its configuration, which does name the level, is not
    // found there.
    const std::vector<Row> rows = {
        {0, 0, "-", "o_trashbin:lvl3"},
        {1, 0, "-", "-"},
        {2, 0, "-", "o_ice_cream_st:lvl3"},
        {3, 0, "-", "o_soda_st:lvl3"},
        {4, 130, "cooler_lvl3", "o_cooler:lvl3"},
        {5, 0, "-", "o_tree01:tree_lvl3"},
        {6, 0, "-", "o_tree02:tree_lvl3"},
        {7, 13, "fruit01_03", "o_tree01:fruit_02"},
        {8, 23, "fruit02_03", "o_tree02:fruit_02"},
        {9, 0, "-", "o_coconut_box:lvl3"},
        {10, 330, "blender_engine_lvl3", "o_blenderengine:lvl3"},
        {11, 403, "blender03_lvl1", "o_blender02:lvl3"},
        {12, 502, "juice_place02", "o_blenderengine:tray02_lvl3"},
        {13, 630, "bar_counter_lvl3", "o_barcounter:lvl3"},
        {14, 730, "bar_blender_lvl3", "o_barblender:lvl3"},
        {15, 802, "drink_place02", "o_barcounter:tray02_lvl3"},
        {16, 0, "-", "o_drinkplate01:plate_lvl3"},
        {17, 0, "-", "o_drinkplate02:plate_lvl3"},
        {18, 0, "-", "o_drinkplate03:plate_lvl3"},
        {19, 0, "-", "o_drinkplate04:plate_lvl3"},
        {20, 0, "-", "o_pipetray01:lvl3"},
        {21, 0, "-", "o_pipetray02:lvl3"},
        // Its file has no "root" element.
        {22, 0, "-", "-"},
        {23, 923, "ice_box02_lvl3", "o_ice_st02:lvl3_02"},
        {24, 1030, "tables_lvl3", "o_table02:lvl3"},
        {25, 0, "-", "o_monkeytable02:lvl3"},
        {26, 0, "-", "o_cooler_table:lvl3"},
        {27, 0, "-", "o_blenders_table:lvl3"},
        {28, 0, "-", "o_ice_st_table:lvl3"},
        {29, 1130, "wall_lvl3", "o_wall:lvl3"},
        // The price key is spelt "customers"; the misspelt attribute beside it is not read.
        {30, 1230, "customers_floor_lvl3", "o_floor:floor_customers_lvl3"},
        {31, 1330, "waiter_floor_lvl3", "o_floor:floor_waiter_lvl3"},
        {32, 1430, "salute_lvl3", "o_salute:lvl3"},
        {33, 1530, "waiter_tray_lvl3", "c_waiter:waiter_tray_store_lvl3"},
        // The cases of the lookups' descriptions.
        {4, 130, "cooler_lvl3", "o_cooler:lvl3", 3, 0, 0},
        {12, 502, "juice_place02", "-", 5, 1, 0},
        {23, 912, "ice_box01_lvl2", "o_ice_st01:lvl2_01", 2, 0, 1},
        {23, 922, "ice_box02_lvl2", "o_ice_st02:lvl2_02", 2, 1, 2},
        {11, 403, "blender03_lvl1", "o_blender01:lvl3", 3, 0, 0},
        {30, 1210, "customers_floor_lvl1", "o_floor:floor_customers_lvl1", 1, 0, 1},
        {1, 0, "-", "-", 1, 0, 1},
        {1, 0, "-", "-", INT_MAX, INT_MAX, INT_MAX},
        // Kinds outside the table and levels and indexes no file names.
        {-1, 0, "-", "-"},
        {34, 0, "-", "-"},
        {1000, 0, "-", "-"},
        {INT_MIN, 0, "-", "-"},
        {4, 0, "-", "-", -1, 0, 0},
        {4, 0, "-", "-", 0, 0, 0},
        {4, 0, "-", "-", 99, 0, 0},
        {4, 0, "-", "-", INT_MAX, 0, 0},
        {12, 0, "-", "-", 3, -1, 0},
        {12, 0, "-", "-", 3, 99, 0},
        {12, 0, "-", "-", 3, INT_MAX, 0},
        {23, 0, "-", "-", 3, INT_MAX, INT_MAX},
        {23, 0, "-", "-", INT_MIN, INT_MIN, INT_MIN},
    };
    Probe probe;
    std::vector<std::string> got, expected;
    // The lambda captures by reference; rows, got and expected are locals of the test and outlive
    // Run(), which calls it.
    probe.afterInit = [&] {
        UseWorld02Fixtures();
        for (const Row& r : rows) {
            // The same prefix goes into both lists, so a mismatch names its row, as in "kind 4 (3,
            // 1, 2): 130 cooler_lvl3 o_cooler:lvl3".
            const std::string what = "kind " + std::to_string(r.kind) + " (" + std::to_string(r.level) + ", " +
                                     std::to_string(r.index) + ", " + std::to_string(r.layout) + "): ";
            // The price and the tag depend on kind, level and index; the layout goes to
            // GetStationConfig alone. A missing tag is a null element, printed as "-".
            const TiXmlElement* tag = GetStoreTag(r.kind, r.level, r.index).Xml();
            got.push_back(what + std::to_string(GetStorePrice(r.kind, r.level, r.index)) + " " +
                          (tag ? tag->Value() : "-") + " " + Where(GetStationConfig(r.kind, r.level, r.index, r.layout)));
            expected.push_back(what + std::to_string(r.price) + " " + r.tag + " " + r.config);
        }
        // Every kind with levels and indexes no file names, and the kinds outside the table with
        // any: nothing found.
        for (int kind = -1; kind <= 34; ++kind)
            for (int level : {-1, 0, 99, INT_MAX})
                for (int index : {-1, 0, 99, INT_MAX})
                    if ((kind == -1 || kind == 34 || (level != 0 && index != 0)) &&
                        (GetStorePrice(kind, level, index) != 0 || GetStoreTag(kind, level, index) ||
                         GetStationConfig(kind, level, index, index)))
                        got.push_back("found kind " + std::to_string(kind) + " level " + std::to_string(level) +
                                      " index " + std::to_string(index));
    };
    EXPECT_EQ(0, Run(probe));
    // Runs to the end of the longer list. The sweep above adds to got alone, so whatever it finds
    // is compared with "-" and fails with its kind, level and index in the message.
    for (size_t i = 0; i < got.size() || i < expected.size(); ++i)
        EXPECT_EQ(i < got.size() ? got[i] : "-", i < expected.size() ? expected[i] : "-");
    // Kind 22 finds nothing for a different reason than a kind without a file: its document loads
    // but lacks the expected root, and the log has to say so.
    EXPECT_NE(Log().find("Warning: GetStationConfig: \"config/world02/o_pipetray03.xml\" has no \"root\" element"),
              std::string::npos);
}

TEST_F(StoreConfigTest, StoreStateCostIsTheSumOfWhatWasBought) {
    // The records are read before the game starts. The prices wait for the probe, since they come
    // from the mounted files.
    auto records = LoadFixture("store_costs.xml");
    TStoreState from, to, tooMany, damaged, negative;
    from.LoadFromXml(FixtureCase(*records, "from"));
    to.LoadFromXml(FixtureCase(*records, "to"));
    tooMany.LoadFromXml(FixtureCase(*records, "five ice boxes"));
    negative.LoadFromXml(FixtureCase(*records, "negative"));
    for (size_t i = 0; i < TStoreState::kFieldCount; ++i)
        damaged.Field(i) = INT_MAX;

    Probe probe;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        UseWorld02Fixtures();
        // Adds one "name value" line to seen. The whole list is compared in order at the end, so a
        // new call here needs its line at the same place there.
        const auto note = [&](const std::string& what, int value) { seen.push_back(what + " " + std::to_string(value)); };
        note("equal records", GetStoreStateCost(to, to));
        note("from to", GetStoreStateCost(from, to));
        // Steps down cost nothing and give nothing back, so the way from the richer record to the
        // poorer one is 0 and not a negative sum.
        note("back again", GetStoreStateCost(to, from));
        // The record claims five boxes, but prices exist for two, and the sum stops at those two.
        note("five ice boxes", GetStoreStateCost(TStoreState(), tooMany));
        note("negative fields", GetStoreStateCost(negative, TStoreState()));
        // The start level is left out and the end level counts: from 1 to 3 buys wall_lvl2 and
        // wall_lvl3, 1120 + 1130 = 2250. An end at or below the start buys nothing.
        note("wall 1 to 3", GetStorePriceSum(29, 1, 3, 0));
        note("wall 3 to 1", GetStorePriceSum(29, 3, 1, 0));
        note("wall 3 to 3", GetStorePriceSum(29, 3, 3, 0));
        // The key of kind 15 holds the index and no level, so three levels cost drink_place02
        // three times: 3 * 802 = 2406.
        note("drink place 2, levels 0 to 3", GetStorePriceSum(15, 0, 3, 1));
        // The same price over the whole int range goes far past an int, so the sum has to stop at
        // INT_MAX instead of wrapping.
        note("drink place 2, levels INT_MIN to INT_MAX", GetStorePriceSum(15, INT_MIN, INT_MAX, 1));
        note("kind 1000", GetStorePriceSum(1000, 0, 3, 0));
        // The bad price texts: none, a leading number, negative, too large; and an exponent.
        for (int level : {4, 5, 6, 7, 8})
            note("wall_lvl" + std::to_string(level), GetStorePrice(29, level, 0));
        // Level 4 answers -1, which counts as 0 in a sum and does not lower it; level 5 gives 12
        // and level 6 gives 0, so the total is 12.
        note("wall 3 to 6", GetStorePriceSum(29, 3, 6, 0));
        // Damaged records: the sums answer (their time is bench/store_bench.cpp's).
        note("wall 0 to INT_MAX", GetStorePriceSum(29, 0, INT_MAX, 0));
        // The levels with a price are 1 to 8: 1110 + 1120 + 1130 + 0 + 12 + 0 + 100000000 + 1000 =
        // 100004372. The rest of the range adds nothing, so the total equals the one from level 0.
        note("wall INT_MIN to INT_MAX", GetStorePriceSum(29, INT_MIN, INT_MAX, 0));
        note("every field INT_MAX", GetStoreStateCost(TStoreState(), damaged));
        // Starting below 0 must not add to the bill: the total is the same as from an empty
        // record.
        note("every field INT_MIN to INT_MAX", GetStoreStateCost(negative, damaged));

        // The walk over the file's attributes answers what the level-by-level sum answers.
        for (int kind = -1; kind <= 34; ++kind)
            for (int index = -1; index <= 3; ++index)
                for (int lo = -2; lo <= 5; ++lo)
                    for (int hi = -2; hi <= 8; ++hi) {
                        // Kept in 64 bits, so that the reference sum cannot itself wrap before it
                        // is compared with INT_MAX.
                        long long naive = 0;
                        // Takes the levels above lo up to and including hi, the same range as
                        // GetStorePriceSum; when hi is not above lo the loop does not run and the
                        // sum is 0.
                        for (int level = hi; level > lo; --level)
                            naive += std::max(GetStorePrice(kind, level, index), 0);
                        // A reference sum of INT_MAX or more is passed over, because the
                        // function's answer is then the held value and not the true total.
                        if (naive < INT_MAX && GetStorePriceSum(kind, lo, hi, index) != naive)
                            ADD_FAILURE() << "kind " << kind << " index " << index << " " << lo << " to " << hi;
                    }
    };
    EXPECT_EQ(0, Run(probe));

    // Each step above the old level is paid for, and the old level itself is not. waiter_tray_lvl3
    // and _lvl2 together are a rise from 1 to 3, drink places 03 and 04 a count rising from 2 to
    // 4. A change to a price in the fixture has to be made here too.
    const int byHand = 1530 + 1520   // waiter_tray_lvl3, _lvl2
                       + 803 + 804   // drink_place03, 04
                       + 720         // bar_blender_lvl2
                       + 12 + 11     // fruit01_02, _01
                       + 501         // juice_place01
                       + 402 + 401   // blender02_lvl1, blender01_lvl1
                       + 320         // blender_engine_lvl2
                       + 912         // ice_box01_lvl2
                       + 921 + 922   // ice_box02_lvl1, _lvl2; the third box is not priced
                       + 110 + 120   // cooler_lvl1, _lvl2
                       + 620         // bar_counter_lvl2
                       + 1120        // wall_lvl2
                       + 1220        // customers_floor_lvl2
                       + 1320        // waiter_floor_lvl2
                       + 1030 + 1020 // tables_lvl3, _lvl2
                       + 1410;       // salute_lvl1
    // Each box is paid for from its first level up: 911 + 912 for the first and 921 + 922 for the
    // second, 3666 together.
    const int fiveIceBoxes = 911 + 912 + 921 + 922; // two boxes at level 2
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "equal records 0",
                        "from to " + std::to_string(byHand),
                        "back again 0",
                        "five ice boxes " + std::to_string(fiveIceBoxes),
                        "negative fields 0",
                        "wall 1 to 3 2250",
                        "wall 3 to 1 0",
                        "wall 3 to 3 0",
                        "drink place 2, levels 0 to 3 2406",
                        "drink place 2, levels INT_MIN to INT_MAX 2147483647",
                        "kind 1000 0",
                        // No number: not for sale; below 0 and past 1e8: held (each named).
                        "wall_lvl4 -1",
                        "wall_lvl5 12",
                        "wall_lvl6 0",
                        "wall_lvl7 100000000",
                        "wall_lvl8 1000",
                        "wall 3 to 6 12",
                        "wall 0 to INT_MAX 100004372",
                        "wall INT_MIN to INT_MAX 100004372",
                        "every field INT_MAX 100040738",
                        "every field INT_MIN to INT_MAX 100040738",
                    }));
}

// The cost files mounted as memory files over the sample's, each time with the manager made
// again, as a start-up would.
void MountCosts(const std::vector<std::string>& tasksAndItems) {
    // Static, because the registered pointers refer to these strings after the function has
    // returned.
    static std::vector<std::string> kept;
    // The assignment replaces the texts behind the previous registration, so the paths are
    // registered again right after it, before anything reads them.
    kept = tasksAndItems;
    // Matched with the texts by position: tasks first, items second. A caller must pass no more
    // than these two.
    const char* paths[] = {"config/tasks_costs.xml", "config/items_costs.xml"};
    for (size_t i = 0; i < kept.size(); ++i)
        OC50::RegisterMemoryFile(paths[i], kept[i].data(), unsigned(kept[i].size()));
    TResourceManager::Create();
}

std::string Costs() {
    std::string text = "tasks";
    // Starts below kind 0 and ends past 6, the highest kind the files here name, so an entry
    // stored under a neighbouring number would be printed as well.
    for (int kind = -1; kind <= 7; ++kind)
        if (GetTaskCost(kind))
            text += " " + std::to_string(kind) + "=" + std::to_string(GetTaskCost(kind));
    text += " | items";
    // Covers all values of the low 21 bits, not just single bits: star_big is 98304, which is
    // 0x18000 and has two bits set. A cost stored under a wrong code in this range would show up
    // in the text.
    for (int code = 0; code <= 0x1FFFFF; ++code)
        if (GetItemCost(code))
            text += " " + std::to_string(code) + "=" + std::to_string(GetItemCost(code));
    return text;
}

TEST_F(StoreConfigTest, CostFilesFillTheMapsOnceAndSkipWhatTheyDoNotName) {
    Probe probe;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        // LoadCosts keeps the entries it finds, so without this a cost loaded earlier would win
        // over the ones mounted here.
        ForgetCosts();
        // Two of the five names give a task cost. "salute" and "Use_salute" name no kind, since
        // the name must match whole and in case, and "abc" is no number, so level_score gets no
        // cost.
        MountCosts({R"(<root use_salute="50" combo_menu_length="7" salute="3" Use_salute="4" level_score="abc"/>)",
                    R"(<root coin_gold="10" soda="-5" water="3" Coin_gold="8" piaster="99999999999"/>)"});
        LoadCosts();
        seen.push_back("once: " + Costs());
        // Loading the same files again neither doubles a cost nor changes one.
        LoadCosts();
        seen.push_back("twice: " + Costs());
        // Entries present stay; only what is missing is added.
        MountCosts({R"(<root use_salute="1" monkey_catered="2"/>)", R"(<root coin_gold="1" star_big="4"/>)"});
        // use_salute stays at 50 and coin_gold at 10 although the new files say 1, while
        // monkey_catered and star_big had no entry and are added.
        LoadCosts();
        seen.push_back("other files: " + Costs());
        ForgetCosts();
        // A repeated attribute does not parse: the document is not cached.
        MountCosts({R"(<root use_salute="1" use_salute="2"/>)", R"(<other coin_gold="1"/>)"});
        // Both files are unusable, each in its own way. The task file's failure does not keep the
        // item file from being tried, as the two warnings checked below show.
        LoadCosts();
        seen.push_back("damaged: " + Costs());
        // The maps are still empty from the damaged files, so no ForgetCosts is needed between the
        // two cases.
        MountCosts({R"(<root/>)", R"(<root></root>)"});
        LoadCosts();
        seen.push_back("no attributes: " + Costs());
        // Leaves nothing behind: a cost kept from here would survive a later LoadCosts in the same
        // process.
        ForgetCosts();
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        // Held as prices: below 0 worth nothing, above the most a price can be held.
                        "once: tasks 0=7 6=50 | items 8192=10 1048576=100000000",
                        "twice: tasks 0=7 6=50 | items 8192=10 1048576=100000000",
                        "other files: tasks 0=7 4=2 6=50 | items 8192=10 98304=4 1048576=100000000",
                        "damaged: tasks | items",
                        "no attributes: tasks | items",
                    }));
    const std::string log = Log();
    EXPECT_NE(log.find("Warning: LoadTaskCosts: \"config/tasks_costs.xml\" is not loaded"), std::string::npos);
    EXPECT_NE(log.find("Warning: LoadItemCosts: \"config/items_costs.xml\" has no \"root\" element"),
              std::string::npos);
}

TEST_F(StoreConfigTest, MissingDocumentsAnswerNothingWithAWarning) {
    // World 3 without its store files.
    const std::string assets = UseOwnAssets({});
    // Removed before Run(), so the game already starts on a tree without them.
    for (const char* file : {"store_prices.xml", "store_tags.xml", "o_cooler.xml"})
        RemoveOwnAsset(assets, std::string("config/world03/") + file);
    Probe probe;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        UseWorld02Fixtures();
        // Has to follow the fixture call, which sets level 21. The fixtures just mounted are of
        // world 2 and do not stand in for the removed world 3 files.
        SetLevelNumber(41);
        // Five answers in one line: price, tag, configuration, cost of a state and price sum. The
        // two records are equal, so their cost is 0 with or without the file; the warning in the
        // log is what shows that the file was asked for.
        seen.push_back(std::to_string(GetStorePrice(4, 1, 0)) + " " + Where(GetStoreTag(4, 1, 0)) + " " +
                       Where(GetStationConfig(4, 1, 0, 0)) + " " +
                       std::to_string(GetStoreStateCost(TStoreState(), TStoreState().Max(TStoreState()))) + " " +
                       std::to_string(GetStorePriceSum(29, 0, 3, 0)));
        // From here to the Create() below there is no manager at all. The lookups and LoadCosts
        // must then answer as they do for a file that is not loaded.
        TResourceManager::Destroy();
        seen.push_back(std::to_string(GetStorePrice(4, 1, 0)) + " " + Where(GetStationConfig(33, 3, 0, 0)));
        LoadCosts();
        // Made again before the probe returns, so that the rest of the run has a manager.
        TResourceManager::Create();
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"0 - - 0 0", "0 -"}));
    const std::string log = Log();
    // A warning names the function that was called and the document it wanted, so the same missing
    // price file appears once for each of three functions. Kind 33 reads config/c_waiter.xml,
    // which lies outside the world folders.
    for (const char* line : {"Warning: GetStorePrice: \"config/world03/store_prices.xml\" is not loaded",
                             "Warning: GetStoreTag: \"config/world03/store_tags.xml\" is not loaded",
                             "Warning: GetStationConfig: \"config/world03/o_cooler.xml\" is not loaded",
                             "Warning: GetStoreStateCost: \"config/world03/store_prices.xml\" is not loaded",
                             "Warning: GetStorePriceSum: \"config/world03/store_prices.xml\" is not loaded",
                             "Warning: GetStationConfig: \"config/c_waiter.xml\" is not loaded",
                             "Warning: LoadItemCosts: \"config/items_costs.xml\" is not loaded"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

} // namespace
