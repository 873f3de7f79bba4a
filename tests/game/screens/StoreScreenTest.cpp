// The store screen in the running game: reached from a level's result through the level window
// (fixture progress), its money panel, buying through the buy panel with the pointer, Start's
// road on into the level with the purchase; the antiquary and its glow by level and collections;
// the hold of a tutorial hint on Start; the cheat keys; and what is gone before the level's first
// frame.
#include "core/render/TTextGraphic.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/TGame.h"
#include "core/shell/TPrefsDB.h"
#include "game/core/TLevelSession.h"
#include "game/core/TPlayerSettings.h"
#include "game/core/player_progress.h"
#include "game/screens/TPanelBuy.h"
#include "game/screens/TPriceTag.h"
#include "game/screens/TStore.h"
#include "game/screens/TStoreObjectHolder.h"
#include "game/screens/TStorePanel.h"
#include "game/screens/TTimedHint.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace storescreentest {

using namespace qzgametest;

TStore* StoreWindow() {
    OC50::TWindow* window = TopModalChild("storewindow");
    return window && window->IsKindOf(TStore::ClassId()) ? static_cast<TStore*>(window) : nullptr;
}

std::string TextOf(const OC50::TTextSpritePtr& text) {
    return text && text->GetTextGraphic() ? text->GetTextGraphic()->GetText().CStr() : "<none>";
}

// "shown" or "hidden", and "off" when disabled.
std::string ChildState(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    if (!window)
        return "missing";
    const uint32_t flags = window->GetFlags();
    return std::string(flags & OC50::TWindow::kVisible ? "shown" : "hidden") +
           (flags & OC50::TWindow::kEnabled ? "" : " off");
}

std::string Tags() {
    std::string text;
    if (TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance())
        for (const auto& tag : holder->GetTags())
            text += (text.empty() ? "" : " ") + std::to_string(tag->GetType()) + "@" + std::to_string(tag->GetIndex());
    return text;
}

void ClickCentre(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    ASSERT_NE(window, nullptr) << name;
    const OC50::TRect r = window->GetGlobalRect();
    SendClick(r.left + r.GetWidth() / 2, r.top + r.GetHeight() / 2);
}

// Collection 1 opens at level 1 for 100, 200 and 300 piasters; collection 2 at level 10 for 50
// each; collection 3's unlock level is no number (0) and its prices 2^31-1; collection 4 has no
// unlock level and prices 2^31-1; collection 5 opens at level 20 for -50, then no price.
constexpr const char* kCollectionsFixture =
    "<root unlock_level01='1' unlock_level02='10' unlock_level03='abc' unlock_level05='20'/>";
constexpr const char* kCostsFixture =
    "<root collection01_01='100' collection01_02='200' collection01_03='300' collection02_01='50' "
    "collection02_02='50' collection02_03='50' collection03_01='2147483647' collection03_02='2147483647' "
    "collection03_03='2147483647' collection04_01='2147483647' collection04_02='2147483647' "
    "collection04_03='2147483647' collection05_01='-50'/>";

class StoreScreenTest : public GameRun {
protected:
    // Levels 1-3 scored 300, 250 and 400; from level 3's window "next_level_store" leads on as
    // the result panel's Next does, into the store of level 4, on the test's clock.
    static void EnterStoreFromLevel(Probe& probe, bool hints = false, int level = 3) {
        probe.maxFrames = 6000;
        AddLevelSteps(probe, level, hints);
        AddTestClock(probe);
        AddStep(probe, [level] {
            const int scores[] = {300, 250, 400, 300};
            for (int i = 1; i <= level; ++i)
                SetLevelScore(scores[(i - 1) % 4], i);
            LuaDo("SendGameMessage('next_level_store')");
        });
        probe.steps.push_back([] { return StoreWindow() != nullptr; });
        AddWait(probe, 2);
    }
    // Until the hovered tag's buy panel has faded in: the show delay and the fade run on the game's
    // timers, whatever the frames take.
    static void AddPanelShown(Probe& probe) {
        probe.steps.push_back([] {
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            return holder && holder->GetBuyPanel() && holder->GetBuyPanel()->GetState() == TPanelBuy::kShown;
        });
    }
    void UseCollectionsFixture() {
        const std::string assets = UseOwnAssets({});
        WriteOwnAsset(assets, "config/collections/collections.xml", kCollectionsFixture);
        WriteOwnAsset(assets, "config/collections_costs.xml", kCostsFixture);
    }
    void ExpectCleanLog() const {
        const std::string log = Log();
        for (const std::string& line : LogProblemsNaming(log, {"Warning", "ERROR", "not found"}))
            ADD_FAILURE() << line;
        EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
    }
};

// Level 3's Next opens the store of level 4 with the money of levels 1-3; the pointer rests on the
// second drink place's tag until its panel shows, a click opens the confirmation and its Buy
// button buys it; Start leads into level 4, which builds the second place; before the level's
// first frame the holder, the store's functions and the money panel's sprites are gone.
TEST_F(StoreScreenTest, FromTheLevelsResultThroughABuyIntoTheNextLevel) {
    Probe probe;
    std::vector<std::string> seen;
    std::vector<std::weak_ptr<OC50::TSprite>> panelSprites;
    EnterStoreFromLevel(probe);
    AddStep(probe, [&] {
        TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
        ASSERT_NE(holder, nullptr);
        TStorePanel* panel = StoreWindow()->GetPanelHolder()->GetPanel();
        seen.push_back("level " + std::to_string(GetLevelNumber()) + ", money " + std::to_string(holder->GetMoney()) +
                       ", panel " + TextOf(panel->GetScoreText()) + " / " + TextOf(panel->GetPiastersText()) +
                       ", tags " + Tags());
        seen.push_back("antiquary " + ChildState("btn_antiquary") + ", glow " + ChildState("btn_antiquary_effects") +
                       ", tutorials " + ChildState("tutorials_off") + ", start " + ChildState("btn_start"));
        for (const OC50::TSpritePtr& sprite : {panel->GetStatusImage(), panel->GetScoreImage(),
                                               OC50::TSpritePtr(panel->GetScoreText()),
                                               OC50::TSpritePtr(panel->GetPiastersText())})
            panelSprites.push_back(sprite);
        SendMouseMove(850, 712);
    });
    AddPanelShown(probe);
    AddStep(probe, [] { SendClick(850, 712); });
    probe.steps.push_back([] { return TopModalChild("button_buy") != nullptr; });
    AddWait(probe, 2);
    AddStep(probe, [] { ClickCentre("button_buy"); });
    AddWait(probe, 30);
    AddStep(probe, [&] {
        TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
        TStorePanel* panel = StoreWindow()->GetPanelHolder()->GetPanel();
        seen.push_back("bought: money " + std::to_string(holder->GetMoney()) + ", panel " +
                       TextOf(panel->GetScoreText()) + ", stored places " +
                       std::to_string(GetStoreState(4).drink_places_amount) + ", tags " + Tags() + ", buttons " +
                       (TopModalChild("button_buy") ? "up" : "gone"));
        ClickCentre("btn_start");
    });
    probe.steps.push_back([&] {
        if (!LevelWindow())
            return false;
        bool kept = false;
        for (const auto& sprite : panelSprites)
            kept = kept || !sprite.expired();
        seen.push_back(std::string("level window: holder ") + (TStoreObjectHolder::GetInstance() ? "alive" : "gone") +
                       ", ButtonStartClick " + LuaEval("ButtonStartClick") + ", ButtonAntiquaryClick " +
                       LuaEval("ButtonAntiquaryClick") + ", ButtonBuyClick " + LuaEval("ButtonBuyClick") +
                       ", panel sprites " + (kept ? "kept" : "gone"));
        return true;
    });
    probe.steps.push_back([&] {
        TLevelSession* session = TLevelSession::GetInstance();
        if (!session)
            return false;
        seen.push_back("level " + std::to_string(GetLevelNumber()) + " places " +
                       std::to_string(session->GetStoreState().drink_places_amount));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "level 4, money 950, panel Money: 950 $ / 0, tags 13@0 29@0 30@0 31@0 14@0 15@1 4@0 24@0",
                        "antiquary hidden off, glow hidden, tutorials hidden off, start shown",
                        "bought: money 750, panel Money: 750 $, stored places 2, tags 13@0 29@0 30@0 31@0 14@0 4@0 "
                        "24@0, buttons gone",
                        "level window: holder gone, ButtonStartClick nil, ButtonAntiquaryClick nil, ButtonBuyClick "
                        "nil, panel sprites gone",
                        "level 4 places 2",
                    }));
    ExpectCleanLog();
}

// Whether the antiquary glows: unlock levels against the highest level reached, grades (gold
// never; stored grades outside 0..3 held to it), piasters against prices (-50 and a missing one
// qualify, 2^31-1 only with as many piasters).
TEST_F(StoreScreenTest, TheAntiquaryGlowsWhenAnUnlockedCollectionsNextGradeIsAffordable) {
    UseCollectionsFixture();
    struct Case {
        const char* name;
        int reached;
        int grade1;
        int grade5;
        int piasters;
        bool glows;
    } cases[] = {
        {"collection 1 dear", 5, 0, 0, 99, false},
        {"collection 1 affordable", 5, 0, 0, 100, true},
        {"its next grade dear", 5, 1, 0, 199, false},
        {"gold never", 9, 3, 0, 100000, false},
        {"grade 7 is gold", 9, 7, 0, 100000, false},
        {"grade -1 is none", 5, -1, 0, 99, false},
        {"collection 2 at level 10", 10, 3, 0, 50, true},
        {"collection 5's -50", 20, 3, 0, 0, true},
        {"collection 5's missing price", 20, 3, 1, 0, true},
        {"collection 5 gold", 20, 3, 3, 0, false},
        {"2^31-1 piasters", 5, 3, 0, INT_MAX, true},
        {"negative piasters", 5, 0, 0, -5, false},
    };
    Probe probe;
    std::vector<std::string> seen;
    AddStep(probe, [&] {
        for (const Case& c : cases) {
            TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("max_level_number", c.reached, -2, false);
            SetCollectionItem(0, c.grade1);
            SetCollectionItem(4, c.grade5);
            SetCollectionItem(1, 0);
            SetPiastersNumber(c.piasters);
            if (TStore::CanBuyCollectionItem() != c.glows)
                seen.push_back(c.name);
        }
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, std::vector<std::string>{});
}

// Level 5 with tutorials on, no piasters and no grade of collection 1 (the sample's collections,
// none free): the antiquary is up without its glow, "hint_collections" holds the store, so Start is disabled and "ButtonStartClick" does nothing; the antiquary's click
// ends the hint and opens the collections, and Start is enabled at the next step. Without cheat
// mode R and 1 do nothing; with it 1 raises the money, not the piasters, so nothing glows.
TEST_F(StoreScreenTest, AtLevelFiveTheCollectionsHintHoldsStartUntilTheAntiquaryIsVisited) {
    Probe probe;
    probe.maxFrames = 6000;
    std::vector<std::string> seen;
    // The level's steps keep its panels shut; the collections open through the real DoModal.
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    AddStep(probe, [] { LuaDo("gRealDoModal = DoModal"); });
    AddLevelSteps(probe, 4, true);
    AddTestClock(probe);
    AddStep(probe, [] {
        LuaDo("DoModal = gRealDoModal");
        SetLevelNumber(5);
        LuaDo("SwapToModal('scripts/game/store.lua');SetFocus('storewindow');");
    });
    probe.steps.push_back([] { return StoreWindow() != nullptr; });
    AddWait(probe, 40);
    const auto row = [&seen](const char* what) {
        TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
        const std::string hint = holder && holder->GetRunningHint() ? holder->GetRunningHint()->GetName().CStr() : "-";
        seen.push_back(std::string(what) + ": store " + (StoreWindow() ? "up" : "gone") + ", hint " + hint +
                       ", start " + ChildState("btn_start") + ", antiquary " + ChildState("btn_antiquary") +
                       ", glow " + ChildState("btn_antiquary_effects") + ", tutorials " + ChildState("tutorials_off") +
                       ", money " + std::to_string(holder ? holder->GetMoney() : -1) + ", piasters " +
                       std::to_string(GetPiastersNumber()));
    };
    AddStep(probe, [&] {
        row("entered");
        LuaDo("ButtonStartClick()");
    });
    AddWait(probe, 5);
    AddStep(probe, [&] {
        row("start called");
        SetCheats(false);
        SendKey('1');
        SendKey('R');
    });
    AddWait(probe, 5);
    AddStep(probe, [&] {
        row("keys without cheats");
        SetCheats(true);
        SendKey('1');
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        row("key 1");
        SetCheats(false);
        ClickCentre("btn_antiquary");
    });
    probe.steps.push_back([] { return TopModalChild("btn_back") != nullptr; });
    AddStep(probe, [&] {
        TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
        seen.push_back(std::string("collections open, hint ") +
                       (holder && holder->GetRunningHint() ? "running" : "ended") + ", locked " +
                       (holder && holder->IsHintLocked() ? "yes" : "no"));
        // The collections' own tutorial holds their way back: switched off, it frees it.
        SwitchTutorialsOff();
    });
    probe.steps.push_back([] {
        OC50::TWindow* back = TopModalChild("btn_back");
        return back && (back->GetFlags() & OC50::TWindow::kEnabled);
    });
    AddStep(probe, [] { ClickCentre("btn_back"); });
    probe.steps.push_back([] { return TopModalChild("btn_back") == nullptr && StoreWindow() != nullptr; });
    AddWait(probe, 2);
    AddStep(probe, [&] { row("back"); });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "entered: store up, hint hint_collections, start shown off, antiquary shown, glow hidden, "
                        "tutorials shown, money 0, piasters 0",
                        "start called: store up, hint hint_collections, start shown off, antiquary shown, glow "
                        "hidden, tutorials shown, money 0, piasters 0",
                        "keys without cheats: store up, hint hint_collections, start shown off, antiquary shown, "
                        "glow hidden, tutorials shown, money 0, piasters 0",
                        "key 1: store up, hint hint_collections, start shown off, antiquary shown, glow hidden, "
                        "tutorials shown, money 10000, piasters 0",
                        "collections open, hint ended, locked no",
                        "back: store up, hint -, start shown, antiquary shown, glow hidden, tutorials hidden off, "
                        "money 10000, piasters 0",
                    }));
    ExpectCleanLog();
}

// On OpenGL: the sample store of level 4 with the money of levels 1-3 (its bar, tags and money
// panel over the world's scenery), the tables' tag hovered until its panel shows (the finer
// tables previewed), and the tables bought (the click sparkles gone).
TEST_F(StoreScreenTest, TheSampleStoreOfLevelFourIsDrawnAsReviewed) {
    Probe probe;
    FrameCapture capture;
    qztest::Image frames[3];
    EnterStoreFromLevel(probe);
    AddStep(probe, [] { SendMouseMove(4, 760); });
    AddWait(probe, 4);
    AddFrameCapture(probe, capture, frames[0]);
    AddStep(probe, [] { SendMouseMove(330, 320); });
    AddPanelShown(probe);
    AddWait(probe, 2);
    AddFrameCapture(probe, capture, frames[1]);
    // Bought as the store hands on a click, and by the buy button's function: no click
    // sparkles, and the images are taken long before the first ship or gull (10 s).
    AddStep(probe, [] {
        TStoreObjectHolder::GetInstance()->OnMouseDown(OC50::TVec2(330.0f, 320.0f));
        LuaDo("ButtonBuyClick()");
        SendMouseMove(4, 760);
    });
    probe.steps.push_back([] { return TStoreObjectHolder::GetInstance()->GetBuyPanel() == nullptr; });
    AddWait(probe, 2);
    AddFrameCapture(probe, capture, frames[2]);
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(qztest::MatchesReference(frames[0], QZ_GOLDEN_DIR, "store_level4"));
    EXPECT_TRUE(qztest::MatchesReference(frames[1], QZ_GOLDEN_DIR, "store_level4_tables_hovered"));
    EXPECT_TRUE(qztest::MatchesReference(frames[2], QZ_GOLDEN_DIR, "store_level4_tables_bought"));
    ExpectCleanLog();
}

} // namespace storescreentest
