// The sample tree against the game's tables: every image the item (in each world's folder),
// trophy, fruit and cursor tables name is listed by the resource manager (the trophies' as
// animations), every priced store step of world 1 up to level 2 has a price and a tag, the cost
// files give every task and item a value, and the string table has every task and trophy label.
#include "game/GameRun.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/store_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qzgametest;
using OC50::TString;

class SampleTablesContentTest : public GameRun {};

TEST_F(SampleTablesContentTest, TheSampleTreeHoldsWhatTheTablesName) {
    Probe probe;
    std::vector<std::string> missing;
    int images = 0;
    probe.afterInit = [&] {
        TResourceManager* resources = TResourceManager::GetInstance();
        ASSERT_NE(resources, nullptr);
        const auto listed = [&](TString name, int kind = TResourceManager::kAssetTexture) {
            ++images;
            TResourceManager::ExpandPath(name);
            const auto found = resources->GetAssetFiles().find(name);
            if (found == resources->GetAssetFiles().end() || found->second != kind)
                missing.push_back("image " + Str(name));
        };
        // Each world draws the items in its own folder.
        for (const int firstLevel : {1, 21, 41}) {
            SetLevelNumber(firstLevel);
            for (int code = 0; code <= 0x1FFFFF; ++code)
                if (!GetItemImagePath(code).IsEmpty() && GetItemImagePath(code).Find(TString("{world}")) >= 0)
                    listed(GetItemImagePath(code));
        }
        SetLevelNumber(1);
        for (int code = 0; code <= 0x1FFFFF; ++code)
            if (!GetItemImagePath(code).IsEmpty() && GetItemImagePath(code).Find(TString("{world}")) < 0)
                listed(GetItemImagePath(code));
        // The trophy panel plays each trophy's animation.
        for (int index = 0; index < kTrophyCount; ++index)
            listed(GetTrophyImagePath(index), TResourceManager::kAssetAnimatedTexture);
        for (int index = 0; index < kMiniGameFruitCount; ++index)
            listed(GetMiniGameFruitImagePath(index));
        for (const char* cursor : {"cursor/arrow", "cursor/arrow_a"})
            listed(cursor);

        // Every priced kind of world 1 at levels 1 and 2, with its first two objects: a price and
        // a tag for each step, nothing for the kinds the store does not sell.
        for (int kind = 0; kind < kStationKindCount; ++kind) {
            const bool sold = kind == kCooler || kind == kFruit01 || kind == kFruit02 ||
                              (kind >= kBlenderEngine && kind <= kDrinkPlace) || kind == kIceBox || kind == kTable ||
                              kind >= kWall;
            for (int level = 1; level <= 2; ++level)
                for (int index = 0; index <= 1; ++index) {
                    const std::string step = "kind " + std::to_string(kind) + " level " + std::to_string(level) +
                                             " index " + std::to_string(index);
                    if ((GetStorePrice(kind, level, index) > 0) != sold)
                        missing.push_back("price of " + step);
                    if ((GetStoreTag(kind, level, index) != nullptr) != sold)
                        missing.push_back("tag of " + step);
                }
        }

        ForgetCosts();
        LoadCosts();
        for (int kind = 0; kind < kTaskKindCount; ++kind)
            if (GetTaskCost(kind) <= 0)
                missing.push_back("reward of task " + std::to_string(kind));
        int valued = 0;
        for (int code = 1; code <= 0x1FFFFF; ++code)
            valued += GetItemCost(code) > 0;
        if (valued != kItemNameCount)
            missing.push_back("values of " + std::to_string(valued) + " items");
        // The values the sample's first level is balanced with.
        for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
                 {"fruit01", 15}, {"soda", 10}, {"coin_extra", 100}, {"coin_gold", 40}, {"coin_silver", 25},
                 {"coin_copper", 10}})
            if (GetItemCost(GetItemKindByName(name)) != value)
                missing.push_back(std::string("value of ") + name);
        ForgetCosts();

        for (int kind = 0; kind < kTaskKindCount; ++kind)
            for (const int target : {20, 1})
                for (const bool done : {false, true})
                    if (Str(GetTaskText(TLevelTask(kind, target, 0, done))).find("#####") != std::string::npos)
                        missing.push_back("text of task " + std::to_string(kind) + " for " + std::to_string(target));
        // A count of one reads in the singular on the HUD and the result panel.
        struct Completed {
            int kind, target;
            const char* text;
        };
        for (const Completed& row : {Completed{3, 1, "1 customer served"}, Completed{4, 1, "1 monkey served"},
                                     Completed{6, 1, "Fireworks set off once"}, Completed{3, 20, "20 customers served"},
                                     Completed{6, 2, "Fireworks set off 2 times"}})
            if (Str(GetTaskCompletedText(TLevelTask(row.kind, row.target, 0, true))) != row.text)
                missing.push_back(std::string("the completed text \"") + row.text + "\"");
        for (int index = 0; index < kTrophyCount; ++index)
            if (Str(GetTrophyText(index)).find("#####") != std::string::npos || GetTrophyText(index).IsEmpty())
                missing.push_back("title of trophy " + std::to_string(index));
    };
    EXPECT_EQ(0, Run(probe));
    // 51 items in each of the three worlds, four coins, three stars and the piaster.
    EXPECT_EQ(images, 3 * 51 + 8 + kTrophyCount + kMiniGameFruitCount + 2);
    EXPECT_EQ(missing, std::vector<std::string>());
    EXPECT_EQ(Log().find("Warning: "), std::string::npos) << Log();
}

} // namespace
