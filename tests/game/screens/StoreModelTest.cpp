// The store's model over fixture files and progress, driven as the store screen drives it (the
// game timer stepped, then the hover and the holder's frame): the money of the world's levels,
// the layout of owned objects and price tags for the owned and offered states, each tag's views,
// purchases and looks, the hover's buy panel on the game timer, the confirmation and its Lua
// buttons, the level-4 and level-5 tutorials, and stored words and files it must survive.
#include "core/foundation/log.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/store/TPanelBuy.h"
#include "game/screens/store/TPriceTag.h"
#include "game/screens/store/TStoreObject.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/hints/TTimedHint.h"
#include "game/world/LevelPlayFixture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <string>
#include <vector>

namespace storemodeltest {

using OC50::TVec2;

// Every tag stands at (60 x kind, 100 + 10 x index), 40 by 20 wide.
std::string TagElement(const std::string& name, int kind, int index = 0) {
    return "<" + name + " position='" + std::to_string(60 * kind) + "," + std::to_string(100 + 10 * index) +
           "' bbox='-20,-10;20,-10;20,10;-20,10' layer='2000' text_label='l_" + name + "' text_description='d_" +
           name + "'><graphics holder_layer='0'><sprite_tag type='sprite'/><sprite_tag_dis type='sprite'/>"
           "</graphics></" + name + ">";
}

TVec2 TagPoint(int kind, int index = 0) { return TVec2(60.0f * kind, 100.0f + 10.0f * index); }

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

std::string ObjectText(const TStoreObject& o) {
    return std::to_string(const_cast<TStoreObject&>(o).GetType()) + "/" + std::to_string(o.GetLevel()) + "/" +
           std::to_string(o.GetConfigIndex()) + "/" + std::to_string(o.GetExtra());
}

std::string Objects(const std::vector<TStoreObject*>& objects) {
    std::vector<std::string> parts;
    for (const TStoreObject* o : objects)
        parts.push_back(ObjectText(*o));
    return Join(parts);
}

class StoreModelTest : public qzgametest::LevelPlayFixture {
protected:
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/world01/store_state.xml", "<root><start_store_state/><max_store_state/></root>");
        Add("config/world01/store_prices.xml",
            "<prices cooler_lvl2='100' drink_place02='50' drink_place03='70' bar_counter_lvl2='400' "
            "blender02_lvl1='90' blender03_lvl1='95' blender_engine_lvl2='120' ice_box01_lvl2='60' "
            "ice_box02_lvl1='80' ice_box02_lvl2='85' fruit01_02='30' wall_lvl2='-50' tables_lvl2='10'/>");
        Add("config/world01/store_tags.xml",
            "<tags>" + TagElement("cooler_lvl2", 4) + TagElement("drink_place02", 15, 1) +
                TagElement("drink_place03", 15, 2) + TagElement("bar_counter_lvl2", 13) +
                TagElement("blender02_lvl1", 11) + TagElement("blender03_lvl1", 11) +
                TagElement("blender_engine_lvl2", 10) + TagElement("ice_box01_lvl2", 23) +
                TagElement("ice_box02_lvl1", 23, 1) + TagElement("ice_box02_lvl2", 23, 1) +
                TagElement("fruit01_02", 7) + TagElement("wall_lvl2", 29) + TagElement("tables_lvl2", 24) +
                "</tags>");
        Add("config/game_ui/panel_buy.xml", "<root><panel_buy panel_show_delay='0.5'/></root>");
        Add("config/world01/o_tree01.xml",
            "<root><fruit_01 position01='1,1' position02='2,2' position03='3,3'/>"
            "<fruit_02 position02='12,12' position03='13,13'/><fruit_03 position03='23,23'/></root>");
        Add("config/hints/store.xml",
            "<root><hint01><panel><button/></panel></hint01><hint02/><hint03/><hint04 finish_delay='0'><panel>"
            "<button/></panel></hint04></root>");
        Add("config/hints/collections.xml", "<root><store><hint_collections/></store></root>");
        Add("config/world01/o_blenderengine.xml", "<root/>");
        Mount();
        ReadConfiguration();
        StoreLevelNumber(4);
        SetPlainLevels();
        // Only the tutorial's test has the hints hold the tags.
        Prefs().SetInt("tutorialsoff", 1, -2, false);
        WatchWarnings({"Warning: TStoreObjectHolder", "Warning: TPriceTag", "Warning: TStoreObject:",
                       "Warning: TBlenderEngine: the engine's file"});
    }
    void TearDown() override {
        TStoreObjectHolder::Destroy();
        EndLevelPlay();
        LevelPlayFixture::TearDown();
    }
    // Levels 1-4 with customer lines 1 and 2; level 3 adds line 5.
    void SetPlainLevels() {
        SetLevelFile("<levels><level1><line1/></level1><level2><line1/></level2>"
                     "<level3 fruits_amount01='1'><line1/><line2/><line5/></level3><level4/></levels>");
    }
    void SetState(const std::string& start, const std::string& max) {
        Add("config/world01/store_state.xml", "<root><start_store_state " + start + "/><max_store_state " + max +
                                                  "/></root>");
        TResourceManager::GetInstance()->ReloadConfig();
    }
    TStoreObjectHolder& Open() {
        TStoreObjectHolder* holder = TStoreObjectHolder::Create();
        holder->BuildLayout();
        return *holder;
    }
    static std::string AllObjects() {
        std::vector<std::string> parts;
        for (const auto& o : TStoreObjectHolder::GetInstance()->GetObjects())
            parts.push_back(ObjectText(*o));
        return Join(parts);
    }
    static std::string AllTags() {
        std::vector<std::string> parts;
        for (const auto& t : TStoreObjectHolder::GetInstance()->GetTags())
            parts.push_back(std::to_string(t->GetType()) + ":" + std::to_string(t->GetFrom()) + ">" +
                            std::to_string(t->GetTo()) + "@" + std::to_string(t->GetIndex()));
        return Join(parts);
    }
    static TPriceTag* FindTag(int kind, int index = 0) {
        for (const auto& t : TStoreObjectHolder::GetInstance()->GetTags())
            if (t->GetType() == kind && t->GetIndex() == index)
                return t.get();
        return nullptr;
    }
    // Frames as the store steps them (the timers, the hover at the pointer, the holder) for that
    // time, 100 ms at most each: the game timer's frame is no longer.
    void StoreFrame(TVec2 pointer, uint32_t ms = 100) {
        for (uint32_t left = ms; left > 0;) {
            const uint32_t step = left < 100 ? left : 100;
            left -= step;
            Frame(step);
            TStoreObjectHolder::GetInstance()->UpdateHover(pointer);
            TStoreObjectHolder::GetInstance()->Update();
        }
    }
};

// The money of the levels before the current one in its world: scores less what was bought
// between a level's start state and its store state; a score of 2^31-1 saturates the sum. What
// the world's start state gives (here the second cooler) is owned from the first store on,
// though no level's state holds it: never charged.
TEST_F(StoreModelTest, MoneyIsTheWorldsScoresLessWhatWasBought) {
    struct Case {
        const char* name;
        int level;
        int scores[3];
        bool boughtCooler;
        int money;
        bool startsWithCooler2 = false;
    } cases[] = {
        {"levels 1-3 unchanged", 4, {300, 250, 400}, false, 950},
        {"a cooler bought before level 3", 4, {300, 250, 400}, true, 850},
        {"only levels before the current one", 3, {300, 250, 400}, false, 550},
        {"the start's cooler, stored by a visit", 4, {300, 250, 400}, false, 950, true},
        {"saturated", 4, {INT_MAX, INT_MAX, 400}, false, INT_MAX},
    };
    for (const Case& c : cases) {
        SetState(c.startsWithCooler2 ? "water_st='2'" : "", "");
        for (int level = 1; level <= 3; ++level) {
            SetLevelScore(c.scores[level - 1], level);
            TStoreState start;
            start.water_st = 1;
            SetLevelState(start, level);
            TStoreState bought = start;
            if ((c.boughtCooler || c.startsWithCooler2) && level == 2)
                bought.water_st = 2;
            SetStoreState(bought, level);
        }
        StoreLevelNumber(c.level);
        EXPECT_EQ(Open().GetMoney(), c.money) << c.name;
    }
}

// Rows of the layout for owned states (the level's state, the world's start at least) and the
// offered one step above, not above the world's maximum.
TEST_F(StoreModelTest, TheLayoutListsOwnedObjectsAndTagsInItsOrder) {
    struct Case {
        const char* name;
        const char* level;  // the current level's stored state, as store words
        const char* start;
        const char* max;
        const char* objects;
        const char* tags;
    } cases[] = {
        {"all at the top", "", "",
         "furniture='1' wall='1' floor_customers='1' floor_waiter='1' bar_blender='1' blender='1' tables='1'",
         "13/1/0/1 28/1/0/1 27/1/0/1 26/1/0/1 29/1/0/1 30/1/0/1 31/1/0/1 14/1/0/1 0/1/0/1 5/0/0/1 6/0/0/1 "
         "10/0/0/1 20/0/0/1 21/0/0/1 22/0/0/1 23/0/0/1 24/1/0/1 24/1/1/1 24/1/4/1",
         ""},
        {"furniture, wall and drink places on offer", "drink_places_amount='1'", "",
         "furniture='2' wall='2' floor_customers='1' floor_waiter='1' bar_blender='1' blender='1' tables='1' "
         "drink_places_amount='4'",
         "13/1/0/1 28/1/0/1 27/1/0/1 26/1/0/1 13/2/0/1 28/2/0/1 27/2/0/1 26/2/0/1 29/1/0/1 29/2/0/1 30/1/0/1 "
         "31/1/0/1 14/1/0/1 15/1/0/1 15/1/1/1 15/1/1/1 0/1/0/1 5/0/0/1 6/0/0/1 10/0/0/1 20/0/0/1 21/0/0/1 "
         "22/0/0/1 23/0/0/1 24/1/0/1 24/1/1/1 24/1/4/1",
         "13:1>2@0 29:1>2@0 15:0>1@1"},
        {"the engine when the blenders are full", "blenders_amount='2' juice_places_amount='1'", "",
         "blenders_amount='2' blender='2' juice_places_amount='2' tables='1' furniture='1' wall='1' "
         "floor_customers='1' floor_waiter='1' bar_blender='1'",
         "13/1/0/1 28/1/0/1 27/1/0/1 26/1/0/1 29/1/0/1 30/1/0/1 31/1/0/1 14/1/0/1 0/1/0/1 5/0/0/1 6/0/0/1 "
         "10/1/0/1 11/1/0/2 11/1/1/2 10/2/0/1 11/2/0/2 11/2/1/2 12/1/0/2 12/1/1/2 12/1/1/2 20/0/0/1 21/0/0/1 "
         "22/0/0/1 23/0/0/1 24/1/0/1 24/1/1/1 24/1/4/1",
         "10:1>2@0 12:0>1@1"},
        {"a third blender when the engine is at the top", "blenders_amount='2'", "",
         "blenders_amount='3' blender='1' tables='1' furniture='1' wall='1' floor_customers='1' "
         "floor_waiter='1' bar_blender='1'",
         "13/1/0/1 28/1/0/1 27/1/0/1 26/1/0/1 29/1/0/1 30/1/0/1 31/1/0/1 14/1/0/1 0/1/0/1 5/0/0/1 6/0/0/1 "
         "10/1/0/1 11/1/0/2 11/1/1/2 11/1/0/3 11/1/1/3 11/1/2/3 20/0/0/1 21/0/0/1 22/0/0/1 23/0/0/1 24/1/0/1 "
         "24/1/1/1 24/1/4/1",
         "11:2>3@0"},
        {"two ice boxes, box 0 upgradable, a fruit and the tables", "ice_boxes_amount='1' ice_box='1' "
         "fruits_amount01='1' drinks_amount='2' pipes_amount='1'", "",
         "ice_boxes_amount='2' ice_box='2' fruits_amount01='2' tables='2' furniture='1' wall='1' "
         "floor_customers='1' floor_waiter='1' bar_blender='1' blender='1'",
         "13/1/0/1 28/1/0/1 27/1/0/1 26/1/0/1 29/1/0/1 30/1/0/1 31/1/0/1 14/1/0/1 0/1/0/1 5/1/0/1 7/1/0/1 "
         "5/2/0/1 7/1/0/2 7/1/1/2 6/0/0/1 10/0/0/1 16/1/0/1 17/1/0/1 20/1/0/1 21/0/0/1 22/0/0/1 23/1/0/2 "
         "23/1/1/2 23/1/0/1 23/2/0/1 24/1/0/1 24/1/1/1 24/1/4/1 24/2/0/1 24/2/1/1 24/2/4/1",
         "7:1>2@0 23:0>1@1 23:1>2@0 24:1>2@0"},
    };
    for (const Case& c : cases) {
        TStoreState level;
        TiXmlDocument document;
        document.Parse((std::string("<s ") + c.level + "/>").c_str());
        level.LoadFromXml(document.RootElement());
        SetLevelState(level, 4);
        SetState(c.start, c.max);
        Open();
        EXPECT_EQ(AllObjects(), c.objects) << c.name;
        EXPECT_EQ(AllTags(), c.tags) << c.name;
    }
    // The last case's fruit: the preview's two fruits stand at their elements' "position02".
    std::string places;
    for (TStoreObject* fruit : FindTag(kFruit01)->GetUpgradeObjects())
        if (fruit->GetType() == kFruit01)
            places += std::to_string(int(fruit->GetPosition().x)) + "," + std::to_string(int(fruit->GetPosition().y)) +
                      " ";
    EXPECT_EQ(places, "2,2 12,12 ");
}

// Each tag's two views; the look follows the money; a purchase raises the owned state, keeps the
// upgrade shown, is stored as the level's store state, and ends every tag of its kind.
TEST_F(StoreModelTest, TagsPreviewBuyOncePerKindAndFollowTheMoney) {
    TStoreState level;
    level.furniture = level.wall = level.floor_customers = level.floor_waiter = level.bar_blender = 1;
    level.blender = level.tables = 1;
    level.ice_boxes_amount = 1;
    level.ice_box[0] = 2;
    level.water_st = 1;
    level.drink_places_amount = 1;
    SetLevelState(level, 4);
    SetState("", "ice_boxes_amount='2' ice_box='2' water_st='2' drink_places_amount='3' furniture='1' wall='1' "
                 "floor_customers='1' floor_waiter='1' bar_blender='1' blender='1' tables='1'");
    SetLevelScore(100, 3);
    TStoreObjectHolder& holder = Open();
    ASSERT_EQ(AllTags(), "15:0>1@1 4:1>2@0 23:0>1@1") << "one place more, not two";
    EXPECT_EQ(holder.GetMoney(), 100);

    TPriceTag* place = FindTag(kDrinkPlace, 1);
    EXPECT_EQ(Objects(place->GetCurrentObjects()), "15/1/1/1");
    EXPECT_EQ(Objects(place->GetUpgradeObjects()), "15/1/1/1");
    TPriceTag* newBox = FindTag(kIceBox, 1);
    EXPECT_EQ(Objects(newBox->GetCurrentObjects()), "");
    EXPECT_EQ(Objects(newBox->GetUpgradeObjects()), "23/2/0/2 23/1/1/2");
    EXPECT_EQ(newBox->GetPrice(), 80);

    // Prices 50, 100 and 80 against 100, then 60.
    const auto canBuy = [&] {
        std::string text;
        for (const auto& t : holder.GetTags())
            text += t->CanBuy() ? "y" : "n";
        return text;
    };
    const auto looks = [&] {
        std::string text;
        for (const auto& t : holder.GetTags())
            text += t->GetGraphics()->FindElement("sprite_tag")->GetSprite()->IsVisible() ? "y" : "n";
        return text;
    };
    EXPECT_EQ(canBuy(), "yyy");
    EXPECT_EQ(looks(), "yyy");
    holder.AddMoney(-40);
    EXPECT_EQ(canBuy(), "ynn");
    EXPECT_EQ(looks(), "ynn");
    holder.AddMoney(INT_MAX);
    EXPECT_EQ(holder.GetMoney(), INT_MAX);
    EXPECT_EQ(looks(), "yyy");

    // The new box beside one at level 2: two boxes, levels 2 and 1; the store state of level 4
    // holds it; the tags of the kind end at the next frame, their objects stay with the holder.
    const size_t objects = holder.GetObjects().size();
    StoreFrame(TagPoint(kIceBox, 1));
    StoreFrame(TagPoint(kIceBox, 1), 500);
    ASSERT_NE(holder.GetBuyPanel(), nullptr);
    holder.OnMouseDown(TagPoint(kIceBox, 1));
    ASSERT_TRUE(holder.IsModal());
    holder.ButtonBuyClick();
    const TStoreState stored = GetStoreState(4);
    EXPECT_EQ(stored.ice_boxes_amount, 2);
    EXPECT_EQ(stored.ice_box[0], 2);
    EXPECT_EQ(stored.ice_box[1], 1);
    EXPECT_EQ(holder.GetMoney(), INT_MAX - 80);
    EXPECT_TRUE(holder.GetObjects()[objects - 1]->GetGraphics() == nullptr ||
                holder.GetObjects()[objects - 1]->GetGraphics()->IsVisible());
    StoreFrame(TVec2(-500.0f, -500.0f));
    EXPECT_EQ(AllTags(), "15:0>1@1 4:1>2@0");
    EXPECT_EQ(holder.GetObjects().size(), objects);
    EXPECT_EQ(holder.GetHoveredTag(), nullptr);
}

// The buy panel on the game timer: it shows after the delay over a tag, goes at once when the
// pointer moves to another tag, fades out when it leaves them; a click before it shows, or on a
// dear tag, opens nothing; a second "ButtonBuyClick" during the fade-out buys nothing more.
TEST_F(StoreModelTest, TheBuyPanelFollowsTheHoverAndBuysOnlyFromTheConfirmation) {
    TStoreState level;
    level.water_st = 1;
    level.drink_places_amount = 1;
    SetLevelState(level, 4);
    SetState("", "water_st='2' drink_places_amount='2'");
    SetLevelScore(60, 3);
    TStoreObjectHolder& holder = Open();
    ASSERT_EQ(AllTags(), "15:0>1@1 4:1>2@0");
    const TVec2 place = TagPoint(kDrinkPlace, 1);
    const TVec2 cooler = TagPoint(kCooler);

    StoreFrame(place);
    EXPECT_EQ(holder.GetHoveredTag(), FindTag(kDrinkPlace, 1));
    EXPECT_TRUE(FindTag(kDrinkPlace, 1)->GetGraphics()->IsHighlighted());
    holder.OnMouseDown(place);
    EXPECT_FALSE(holder.IsModal()) << "a click before the panel shows";
    StoreFrame(place, 300);
    EXPECT_EQ(holder.GetBuyPanel(), nullptr);
    StoreFrame(place, 300);
    ASSERT_NE(holder.GetBuyPanel(), nullptr) << "shown once 0.5 s have passed";

    StoreFrame(cooler);
    EXPECT_EQ(holder.GetBuyPanel(), nullptr) << "another tag deletes the panel at once";
    EXPECT_FALSE(FindTag(kDrinkPlace, 1)->GetGraphics()->IsHighlighted());
    StoreFrame(cooler, 600);
    ASSERT_NE(holder.GetBuyPanel(), nullptr);
    holder.OnMouseDown(cooler);
    EXPECT_FALSE(holder.IsModal()) << "the cooler costs 100 of 60";

    StoreFrame(TVec2(-500.0f, -500.0f));
    ASSERT_NE(holder.GetBuyPanel(), nullptr);
    EXPECT_EQ(holder.GetBuyPanel()->GetState(), TPanelBuy::kFadingOut);
    for (int i = 0; i < 10 && holder.GetBuyPanel(); ++i)
        StoreFrame(TVec2(-500.0f, -500.0f));
    EXPECT_EQ(holder.GetBuyPanel(), nullptr);

    // The place: bought once, the second click in the fade-out does nothing.
    StoreFrame(place, 600);
    StoreFrame(place, 16);
    holder.OnMouseDown(place);
    ASSERT_TRUE(holder.IsModal());
    StoreFrame(TVec2(-500.0f, -500.0f));
    EXPECT_EQ(holder.GetHoveredTag(), FindTag(kDrinkPlace, 1)) << "the hover is frozen while modal";
    holder.ButtonBuyClick();
    holder.ButtonBuyClick();
    EXPECT_EQ(holder.GetMoney(), 10);
    EXPECT_EQ(GetStoreState(4).drink_places_amount, 2);
    StoreFrame(TVec2(-500.0f, -500.0f));
    EXPECT_EQ(holder.GetHoveredTag(), nullptr);
    holder.ButtonBuyClick();
    EXPECT_EQ(holder.GetMoney(), 10);
}

// Level 4's tutorial: "hint01" holds every tag; "hint02" frees drink place 1, whose confirmation
// hides it; a purchase hides "hint03", whose end releases the hold; "hint04"'s end frees the tags.
// Level 5 without the first collection: "hint_collections" holds the tags until the collections
// are opened. Tutorials switched off end a running hint and its hold.
TEST_F(StoreModelTest, TheTutorialsLockAndFreeTheTags) {
    Prefs().SetInt("tutorialsoff", 0, -2, false);
    TStoreState level;
    level.water_st = 1;
    level.drink_places_amount = 1;
    SetLevelState(level, 4);
    SetState("", "water_st='2' drink_places_amount='2'");
    SetLevelScore(500, 3);
    TStoreObjectHolder& holder = Open();
    const TVec2 place = TagPoint(kDrinkPlace, 1);
    const TVec2 away(-500.0f, -500.0f);
    const auto running = [&] {
        return holder.GetRunningHint() ? std::string(holder.GetRunningHint()->GetName().CStr()) : std::string("-");
    };
    // Frames at the point until that hint runs (a done hint's successor starts a frame later).
    const auto until = [&](const std::string& name, TVec2 point) {
        for (int i = 0; i < 40 && running() != name; ++i)
            StoreFrame(point);
        return running();
    };
    EXPECT_EQ(holder.GetHintQueueSize(), 4u);
    StoreFrame(away);
    EXPECT_EQ(running(), "hint01");
    EXPECT_TRUE(holder.IsHintLocked());
    StoreFrame(TagPoint(kCooler));
    EXPECT_EQ(holder.GetHoveredTag(), nullptr) << "a locked tag is never hovered";
    for (int i = 0; i < 10; ++i)
        StoreFrame(away);
    holder.OnMouseDown(away);  // the hint's button is up: the click dismisses it
    EXPECT_EQ(until("hint02", away), "hint02");
    StoreFrame(place);
    EXPECT_EQ(holder.GetHoveredTag(), FindTag(kDrinkPlace, 1));
    StoreFrame(TagPoint(kCooler), 600);
    EXPECT_EQ(holder.GetHoveredTag(), nullptr) << "the cooler stays held";
    StoreFrame(place, 600);
    StoreFrame(place, 16);
    holder.OnMouseDown(place);
    ASSERT_TRUE(holder.IsModal());
    holder.ButtonCancelClick();
    EXPECT_TRUE(holder.IsModal()) << "no way back under the hold";
    EXPECT_EQ(until("hint03", place), "hint03");
    EXPECT_TRUE(holder.IsHintLocked());
    holder.ButtonBuyClick();
    EXPECT_EQ(until("hint04", away), "hint04");
    EXPECT_FALSE(holder.IsHintLocked());
    EXPECT_TRUE(FindTag(kCooler)->IsLocked());
    for (int i = 0; i < 40 && running() != "-"; ++i)
        StoreFrame(away);
    EXPECT_EQ(running(), "-");
    EXPECT_FALSE(FindTag(kCooler)->IsLocked());
    EXPECT_TRUE(holder.IsHintQueueEmpty());

    // Level 5: the collections hint, ended by the antiquary's visit.
    TStoreObjectHolder::Destroy();
    StoreLevelNumber(5);
    TStoreObjectHolder& five = Open();
    StoreFrame(away);
    EXPECT_EQ(five.GetRunningHint()->GetName(), OC50::TString("hint_collections"));
    EXPECT_TRUE(five.IsHintLocked());
    five.EndCollectionsHint();
    EXPECT_FALSE(five.IsHintLocked());
    EXPECT_EQ(five.GetRunningHint(), nullptr);
    // Visited before the hint's start: it never starts afterwards.
    TStoreObjectHolder::Destroy();
    TStoreObjectHolder& early = Open();
    ASSERT_EQ(early.GetHintQueueSize(), 1u);
    early.EndCollectionsHint();
    for (int i = 0; i < 40; ++i)
        StoreFrame(away);
    EXPECT_EQ(early.GetRunningHint(), nullptr);
    EXPECT_FALSE(early.IsHintLocked());

    // Tutorials off while a hint runs: it goes, with its hold.
    TStoreObjectHolder::Destroy();
    StoreLevelNumber(4);
    TStoreObjectHolder& again = Open();
    StoreFrame(away);
    ASSERT_TRUE(again.IsHintLocked());
    Prefs().SetInt("tutorialsoff", 1, -2, false);
    StoreFrame(away);
    EXPECT_FALSE(again.IsHintLocked());
    EXPECT_EQ(again.GetRunningHint(), nullptr);
    EXPECT_TRUE(again.IsHintQueueEmpty());
    EXPECT_FALSE(FindTag(kCooler)->IsLocked());
}

// Stored words and files the store must survive: counts held to what it can show (a fifth plate
// is no pipe tray), a maximum below the start, missing states, panel files and tags, a
// negative price, no level before the current one.
TEST_F(StoreModelTest, BadStoredWordsAndFilesGiveWarningsNotWrongObjects) {
    for (int word : {-1, 99, INT_MAX}) {
        TStoreState level;
        for (size_t i = 0; i < TStoreState::kFieldCount; ++i)
            level.Field(i) = word;
        SetLevelState(level, 4);
        SetState("", "drink_places_amount='1'");
        m_warnings.clear();
        Open();
        for (const auto& o : TStoreObjectHolder::GetInstance()->GetObjects()) {
            const int kind = o->GetType();
            if (kind >= kDrinkPlate01 && kind <= kDrinkPlate04) {
                EXPECT_EQ(o->GetLevel(), 1) << word;
            }
            if (kind == kIceBox) {
                EXPECT_LT(o->GetConfigIndex(), 2) << word;
            }
            if (kind == kTable) {
                EXPECT_LT(o->GetConfigIndex(), 5) << word;
            }
        }
        const TStoreState& owned = TStoreObjectHolder::GetInstance()->GetCurrentState();
        EXPECT_LE(owned.drinks_amount, 4) << word;
        EXPECT_LE(owned.pipes_amount, 3) << word;
        EXPECT_LE(owned.ice_boxes_amount, 2) << word;
        EXPECT_GE(owned.drinks_amount, 0) << word;
        EXPECT_FALSE(m_warnings.empty()) << word;
        TStoreObjectHolder::Destroy();
    }

    // The maximum below the start: nothing steps down, nothing is offered.
    SetLevelState(TStoreState(), 4);
    SetState("water_st='2' drink_places_amount='3'", "water_st='1' drink_places_amount='1'");
    Open();
    EXPECT_EQ(TStoreObjectHolder::GetInstance()->GetNextState().water_st, 2);
    EXPECT_EQ(AllTags(), "");

    // No store state, no panel file, a delay of no number or below 0, no level before level 1.
    Add("config/world01/store_state.xml", "<root/>");
    for (const char* panel : {"<root/>", "<root><panel_buy panel_show_delay='nan'/></root>",
                              "<root><panel_buy panel_show_delay='-1'/></root>"}) {
        Add("config/game_ui/panel_buy.xml", panel);
        TResourceManager::GetInstance()->ReloadConfig();
        StoreLevelNumber(1);
        m_warnings.clear();
        EXPECT_EQ(Open().GetPanelShowDelay(), 0.0f) << panel;
        EXPECT_FALSE(m_warnings.empty()) << panel;
    }

    // A negative price gains nothing; a tag without its element is never hit.
    StoreLevelNumber(4);
    TStoreState level;
    level.wall = 1;
    level.water_st = 1;
    SetLevelState(level, 4);
    Add("config/game_ui/panel_buy.xml", "<root><panel_buy/></root>");
    Add("config/world01/store_state.xml", "<root><start_store_state/><max_store_state wall='2' water_st='3'/></root>");
    Add("config/world01/store_tags.xml", "<tags>" + TagElement("wall_lvl2", 29) + "</tags>");
    TResourceManager::GetInstance()->ReloadConfig();
    SetLevelScore(0, 3);
    m_warnings.clear();
    TStoreObjectHolder& holder = Open();
    ASSERT_EQ(AllTags(), "29:1>2@0 4:1>2@0");
    EXPECT_EQ(m_warnings.size(), 1u) << Join(m_warnings);
    StoreFrame(TagPoint(kCooler), 16);
    EXPECT_EQ(holder.GetHoveredTag(), nullptr);
    StoreFrame(TagPoint(kWall), 16);
    StoreFrame(TagPoint(kWall), 16);
    holder.OnMouseDown(TagPoint(kWall));
    ASSERT_TRUE(holder.IsModal());
    holder.ButtonBuyClick();
    EXPECT_EQ(holder.GetMoney(), 0);
}

// The blender engine shows the fruit of the level just played: both trees' icon when its second
// tree bore fruit, else the first tree's, else none; without "icons" one warning and no icons.
TEST_F(StoreModelTest, TheBlenderEngineShowsTheFruitOfTheLevelBefore) {
    const std::string engine = "<root><lvl1 position='650,700'><graphics holder_layer='0'><e type='sprite'/>"
                               "</graphics></lvl1>";
    const std::string icons = "<icons><graphics holder_layer='0'><icon_lvl1 type='sprite'/><icon_lvl2 type='sprite'/>"
                              "</graphics></icons>";
    struct Case {
        const char* words;
        bool hasIcons;
        const char* shown;
    } cases[] = {
        {"fruits_amount01='2' fruits_amount02='1'", true, "2"},
        {"fruits_amount01='2'", true, "1"},
        {"", true, "-"},
        {"fruits_amount01='2'", false, "none"},
    };
    for (const Case& c : cases) {
        Add("config/world01/o_blenderengine.xml", engine + (c.hasIcons ? icons : "") + "</root>");
        SetLevelFile(std::string("<levels><level3 ") + c.words + "/><level4/></levels>");
        m_warnings.clear();
        TStoreObject object(kBlenderEngine, 1, 0, 1);
        std::string shown = "none";
        if (TGraphics* graphics = object.GetIconGraphics()) {
            const bool one = graphics->FindElement("icon_lvl1")->GetSprite()->IsVisible();
            const bool two = graphics->FindElement("icon_lvl2")->GetSprite()->IsVisible();
            shown = two ? (one ? "both" : "2") : (one ? "1" : "-");
        }
        EXPECT_EQ(shown, c.shown) << c.words;
        EXPECT_EQ(m_warnings.size(), c.hasIcons ? 0u : 1u) << c.words;
    }
}

} // namespace storemodeltest
