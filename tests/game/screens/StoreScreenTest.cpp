// The store screen in the running game: reached from a level's result through the level window
// (fixture progress), its money panel, buying through the buy panel with the pointer, Start's
// road on into the level with the purchase; the antiquary and its glow by level and collections;
// the hold of a tutorial hint on Start; the cheat keys; and what is gone before the level's first
// frame.
#include "core/render/TTextGraphic.h"
#include "core/windows/TImage.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/TGame.h"
#include "core/shell/TPrefsDB.h"
#include "game/core/level/TLevelSession.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/player/player_progress.h"
#include "game/core/data/game_tables.h"
#include "game/core/data/store_config.h"
#include "game/screens/store/TPanelBuy.h"
#include "game/screens/store/TPriceTag.h"
#include "game/screens/store/TStore.h"
#include "game/screens/store/TStoreObjectHolder.h"
#include "game/screens/store/TStorePanel.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hints/TTimedHint.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <map>
#include <string>
#include <utility>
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

// "shown" or "hidden", and "off" when disabled; a button shown disabled that still draws its
// image in its own colours (looking as if it took a click) "but bright".
std::string ChildState(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    if (!window)
        return "missing";
    const uint32_t flags = window->GetFlags();
    const auto* image = dynamic_cast<OC50::TImage*>(window->FindChild("image0", -1));
    const bool bright = image && image->GetColor().r >= 1.0f;
    return std::string(flags & OC50::TWindow::kVisible ? "shown" : "hidden") +
           (flags & OC50::TWindow::kEnabled ? "" : " off") +
           ((flags & OC50::TWindow::kVisible) && !(flags & OC50::TWindow::kEnabled) && bright ? " but bright" : "");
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

// Collection 1 opens at level 1 for 100, 200 (written "2e2") and 300 piasters; collection 2 at
// level 10 for 50 each; collection 3's unlock level is no number (0) and its prices 2^31-1;
// collection 4 has no unlock level and prices 2^31-1; collection 5 opens at level 20 for -50,
// then no price.
constexpr const char* kCollectionsFixture =
    "<root unlock_level01='1' unlock_level02='10' unlock_level03='abc' unlock_level05='20'/>";
constexpr const char* kCostsFixture =
    "<root collection01_01='100' collection01_02='2e2' collection01_03='300' collection02_01='50' "
    "collection02_02='50' collection02_03='50' collection03_01='2147483647' collection03_02='2147483647' "
    "collection03_03='2147483647' collection04_01='2147483647' collection04_02='2147483647' "
    "collection04_03='2147483647' collection05_01='-50'/>";

class StoreScreenTest : public GameRun {
protected:
    // Levels 1-3 scored 300, 250 and 400; from level 3's window "next_level_store" leads on as
    // the result panel's Next does, into the store of level 4, on the test's clock. `progress`
    // changes the stored progress before.
    static void EnterStoreFromLevel(Probe& probe, bool hints = false, int level = 3,
                                    const std::function<void()>& progress = nullptr) {
        AddLevelSteps(probe, level, hints);
        AddTestClock(probe);
        AddStep(probe, [level, progress] {
            const int scores[] = {300, 250, 400, 300};
            for (int i = 1; i <= level; ++i)
                SetLevelScore(scores[(i - 1) % 4], i);
            if (progress)
                progress();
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
    // No problem in the log but the `expected` lines, each there as often as the list gives it.
    void ExpectCleanLog(const std::vector<std::string>& expected = {}) const {
        const std::string log = Log();
        std::map<std::string, int> seen;
        for (const std::string& line : LogProblemsNaming(log, {"Warning", "ERROR", "not found"})) {
            const auto is = [&line](const std::string& text) { return line.find(text) != std::string::npos; };
            const auto found = std::find_if(expected.begin(), expected.end(), is);
            if (found == expected.end())
                ADD_FAILURE() << line;
            else
                ++seen[*found];
        }
        for (const std::string& line : expected)
            EXPECT_EQ(std::count(expected.begin(), expected.end(), line), seen[line]) << line << "\n" << log;
        EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
        // What the script host writes for a native call that waits outside the dialog coroutine.
        EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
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
        SendMouseMove(940, 726);
    });
    AddPanelShown(probe);
    AddStep(probe, [] { SendClick(940, 726); });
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
// never; stored grades outside 0..3 held to it), piasters against prices (-50 qualifies as 0, a
// missing one is not for sale, 2^31-1 only with as many piasters).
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
        {"collection 5's missing price: not for sale", 20, 3, 1, 0, false},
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

std::atomic<uint64_t> gStoreNow{0};

void SetTutorialsOn() { TPlayerSettings::GetInstance()->GetPrefsDB()->SetInt("tutorialsoff", 0, -2, false); }

// The line of a store hint file without some of the hints the tutorial plays: those it lacks and
// those it holds, as the file lists them.
std::string MissingStoreHints(const std::string& missing, const std::string& held, bool one = false) {
    return "Warning: config/hints/store.xml: root <root>: holds no " + missing + (one ? ", a hint" : ", hints") +
           " its tutorial plays (it holds " + held + "); the tutorial goes on without " + (one ? "it" : "them");
}

// The store's tutorial as a player follows it (OK on the greeting, the second drink place's tag
// until its panel shows and a click while a bubble asks for it, Buy, OK on the last word; Cancel
// once nothing asks for the purchase), with Buy pressed before its hint shows, files that end
// early or lack the pointer at the drink place (deleted, misspelt, misspelt twice: its step passes
// without a bubble and still frees the place) or every hint among two hundred other names, and switched
// off at each hint; at level 5 the collections
// hint switched off: whichever way it ends, no tag stays locked and Start is free. One run enters
// the store again for each row, with the row's file; frames of 100 ms on a clock the test moves.
TEST_F(StoreScreenTest, TheTutorialLeavesNothingHeldWhateverItsFileOrTheSwitch) {
    const std::string sample = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/hints/store.xml");
    const auto upTo = [&sample](const char* last) {
        // The sample's file with the hints after `last` left out.
        std::string file = sample;
        const std::string close = std::string("</") + last + ">";
        const size_t from = file.find(close) + close.size();
        file.erase(from, file.find("</root>") - from);
        return file;
    };
    const auto without = [&sample](const std::string& hint) {
        std::string file = sample;
        const size_t from = file.find("  <" + hint + ">");
        const std::string close = "</" + hint + ">\n";
        file.erase(from, file.find(close) + close.size() - from);
        return file;
    };
    const auto renamed = [&sample](const std::string& hint, const std::string& to) {
        std::string file = sample;
        for (const auto& [from, by] : {std::pair{"<" + hint + ">", "<" + to + ">"}, {"</" + hint + ">", "</" + to + ">"}})
            file.replace(file.find(from), from.size(), by);
        return file;
    };
    // The hint given again right after itself.
    const auto twice = [](const std::string& hint, std::string file) {
        const size_t from = file.find("  <" + hint + ">");
        const std::string close = "</" + hint + ">\n";
        const size_t end = file.find(close) + close.size();
        file.insert(end, file.substr(from, end - from));
        return file;
    };
    // A file of none of the tutorial's names but two hundred others: its line lists sixteen.
    std::string others = "<root>";
    std::string listed;
    for (int i = 0; i < 200; ++i) {
        others += "<h" + std::to_string(i) + "/>";
        if (i < 16)
            listed += (i ? ", <h" : "<h") + std::to_string(i) + ">";
    }
    others += "</root>";
    listed += " and 184 more";
    struct Row {
        const char* name;
        int level;
        std::string hints;
        const char* offAt;
        const char* expected;
        bool buyAtOnce = false; // Buy pressed as soon as it shows, while hint02 still fades
    };
    const std::vector<Row> rows = {
        {"sample", 4, sample, "", "ran hint01 hint02 hint03 hint04, places 2"},
        {"bought before hint03", 4, sample, "", "ran hint01 hint02 hint03 hint04, places 2", true},
        {"ends after hint01", 4, upTo("hint01"), "", "ran hint01 hint02 hint03 hint04, places 1"},
        {"ends after hint02", 4, upTo("hint02"), "", "ran hint01 hint02 hint03 hint04, places 1"},
        {"ends after hint03", 4, upTo("hint03"), "", "ran hint01 hint02 hint03 hint04, places 2"},
        {"without hint02", 4, without("hint02"), "", "ran hint01 hint02 hint03 hint04, places 2"},
        {"hint02 misspelt", 4, renamed("hint02", "hint2"), "", "ran hint01 hint02 hint03 hint04, places 2"},
        {"hint02 misspelt twice", 4, twice("hint2", renamed("hint02", "hint2")), "",
         "ran hint01 hint02 hint03 hint04, places 2"},
        {"two hundred other names", 4, others, "", "ran hint01 hint02 hint03 hint04, places 1"},
        {"off at hint01", 4, sample, "hint01", "ran hint01, places 1"},
        {"off at hint02", 4, sample, "hint02", "ran hint01 hint02, places 1"},
        {"off at hint03", 4, sample, "hint03", "ran hint01 hint02 hint03, places 1"},
        {"off at hint04", 4, sample, "hint04", "ran hint01 hint02 hint03 hint04, places 2"},
        {"off at hint_collections", 5, sample, "hint_collections", "ran hint_collections, places 1"},
    };
    const std::string assets = UseOwnAssets({});
    Probe probe;
    probe.afterShutdown = [] { qzos::SetMonotonicSource({}); };
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    AddStep(probe, [] {
        for (int level = 1; level <= 4; ++level)
            SetLevelScore(300, level);
        gStoreNow = qzos::MonotonicMs() + 1000;
        qzos::SetMonotonicSource([] { return gStoreNow.load(); });
    });
    std::vector<std::string> seen;
    std::string ran;
    bool off = false;
    for (const Row& row : rows) {
        AddStep(probe, [&, row] {
            WriteOwnAsset(assets, "config/hints/store.xml", row.hints);
            TResourceManager::GetInstance()->ReloadConfig();
            OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
            prefs->SetInt("tutorialsoff", 0, -2, false);
            prefs->SetInt("max_level_number", row.level, -2, false);
            SetLevelNumber(row.level);
            ran.clear();
            off = false;
            LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');");
        });
        probe.steps.push_back([] {
            gStoreNow += 16;
            return StoreWindow() != nullptr && TStoreObjectHolder::GetInstance() != nullptr;
        });
        // What the player does for the hint that shows, frame by frame, until nothing is left.
        probe.steps.push_back([&, row] {
            gStoreNow += 100;
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            const TTimedHint* hint = holder->GetRunningHint();
            const std::string name = hint ? hint->GetName().CStr() : "";
            if (!name.empty() && ran.find(name) == std::string::npos)
                ran += (ran.empty() ? "" : " ") + name;
            const bool shown = hint && hint->GetPanel() && hint->GetPanel()->GetState() == TPanelHint::kShown;
            if (row.buyAtOnce && TopModalChild("button_buy") && holder->GetCurrentState().drink_places_amount < 2) {
                ClickCentre("button_buy");
            } else if (!off && shown && name == row.offAt) {
                ClickCentre("tutorials_off");
                off = true;
            } else if (shown && (name == "hint01" || name == "hint04") && TopModalChild("hint_button")) {
                ClickCentre("hint_button");
            } else if (shown && (name == "hint02" || name == "hint03") && !TopModalChild("button_buy")) {
                if (holder->GetBuyPanel())
                    SendClick(940, 726);
                else
                    SendMouseMove(940, 726);
            } else if (shown && name == "hint03" && TopModalChild("button_buy")) {
                ClickCentre("button_buy");
            } else if (!hint && TopModalChild("button_cancel")) {
                // Nothing asks for the purchase any more: the panel can be left.
                ClickCentre("button_cancel");
            }
            return !hint && holder->GetHintQueueSize() == 0 && !holder->GetBuyPanel();
        });
        AddStep(probe, [] { gStoreNow += 300; });
        AddWait(probe, 3);
        AddStep(probe, [&, row] {
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            int locked = 0;
            for (const auto& tag : holder->GetTags())
                locked += tag->IsLocked() ? 1 : 0;
            seen.push_back(std::string(row.name) + ": ran " + ran + ", places " +
                           std::to_string(holder->GetCurrentState().drink_places_amount) + ", locked tags " +
                           std::to_string(locked) + (holder->IsHintLocked() ? ", held" : "") + ", start " +
                           ChildState("btn_start"));
        });
    }
    EXPECT_EQ(0, Run(probe));
    std::vector<std::string> expected;
    for (const Row& row : rows)
        expected.push_back(std::string(row.name) + ": " + row.expected + ", locked tags 0, start shown");
    EXPECT_EQ(expected, seen);
    // The files that end early or lack hint02 are named once each as they are read, with the
    // names they do hold; the misspelt name is left out with them, and not named again (nor its
    // second copy).
    ExpectCleanLog({MissingStoreHints("<hint02>, <hint03>, <hint04>", "<hint01>"),
                    MissingStoreHints("<hint03>, <hint04>", "<hint01>, <hint02>"),
                    MissingStoreHints("<hint04>", "<hint01>, <hint02>, <hint03>", true),
                    MissingStoreHints("<hint02>", "<hint01>, <hint03>, <hint04>", true),
                    MissingStoreHints("<hint02>", "<hint01>, <hint2>, <hint03>, <hint04>; <hint2> is left out", true),
                    MissingStoreHints("<hint02>", "<hint01>, <hint2>, <hint03>, <hint04>; <hint2> is left out", true),
                    MissingStoreHints("<hint01>, <hint02>, <hint03>, <hint04>", listed + "; " + listed + " are left out")});
}

// The pointer at the second drink place given an OK button (and the time its button stays), as an
// author may: the click on the tag it points at, which the pointer asks for, closes the bubble and
// also opens the tag's confirmation, as it does without the button.
TEST_F(StoreScreenTest, TheClickThatClosesThePointersBubbleAlsoOpensTheConfirmation) {
    std::string file = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/hints/store.xml");
    const std::string arrow = "<arrow direction=\"down\" position=\"140,232\"/>";
    ASSERT_NE(std::string::npos, file.find(arrow));
    file.insert(file.find(arrow) + arrow.size(), "<button/>");
    file.replace(file.find("<hint02>"), 8, "<hint02 finish_delay=\"30\">");
    WriteOwnAsset(UseOwnAssets({}), "config/hints/store.xml", file);
    Probe probe;
    EnterStoreFromLevel(probe, true, 3, [] { SetTutorialsOn(); });
    const auto shownWithButton = [](const char* name) {
        const TTimedHint* hint = TStoreObjectHolder::GetInstance()->GetRunningHint();
        return hint && hint->GetName() == name && hint->GetPanel() &&
               hint->GetPanel()->GetState() == TPanelHint::kShown && TopModalChild("hint_button");
    };
    probe.steps.push_back([&shownWithButton] {
        if (!shownWithButton("hint01"))
            return false;
        ClickCentre("hint_button");
        return true;
    });
    probe.steps.push_back([&shownWithButton] {
        if (!shownWithButton("hint02"))
            return false;
        SendMouseMove(940, 726);
        return true;
    });
    AddPanelShown(probe);
    AddStep(probe, [] { SendClick(940, 726); });
    std::string seen;
    AddStep(probe, [&seen] {
        const TTimedHint* hint = TStoreObjectHolder::GetInstance()->GetRunningHint();
        seen = std::string("bubble ") +
               (hint && hint->GetName() == "hint02" && hint->GetPanel() &&
                        hint->GetPanel()->GetState() == TPanelHint::kFadingOut
                    ? "closing"
                    : "not closing") +
               ", confirmation " + (TopModalChild("button_buy") ? "open" : "shut");
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("bubble closing, confirmation open", seen);
    ExpectCleanLog();
}

// A click on the second drink place's tag at each point of its buy panel's fade-in (frames of
// 16 ms on a clock the test moves; the fade takes 0.25 s): before the panel exists it opens
// nothing; from the fade's first frame to its end it opens the confirmation fully shown, and the
// panel stays so while its buttons are up.
TEST_F(StoreScreenTest, AClickAtEachPointOfTheFadeOpensTheConfirmationFullyShown) {
    Probe probe;
    probe.afterShutdown = [] { qzos::SetMonotonicSource({}); };
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    AddStep(probe, [] {
        SwitchTutorialsOff();
        for (int level = 1; level <= 3; ++level)
            SetLevelScore(300, level);
        SetLevelNumber(4);
        gStoreNow = qzos::MonotonicMs() + 1000;
        qzos::SetMonotonicSource([] { return gStoreNow.load(); });
        LuaDo("SetGamePart(3); SwapToModal('scripts/loader.lua');");
    });
    const auto tick = [](std::function<bool()> step) {
        return [step] {
            gStoreNow += 16;
            return step();
        };
    };
    probe.steps.push_back(tick([] { return TStoreObjectHolder::GetInstance() != nullptr; }));
    const auto panel = [] { return TStoreObjectHolder::GetInstance()->GetBuyPanel(); };
    const auto row = [&panel] {
        TPanelBuy* buy = panel();
        char alpha[16];
        std::snprintf(alpha, sizeof alpha, "%.2f", buy ? buy->GetPanelSprite()->GetDrawSpec().alpha : -1.0f);
        return buy ? "state " + std::to_string(buy->GetState()) + " alpha " + alpha + ", buttons " +
                         (TopModalChild("button_buy") ? "up" : "none")
                   : std::string("no panel");
    };
    std::vector<std::string> seen;
    // -1: at once, before the panel exists; else that many frames after the fade began.
    for (const int frames : {-1, 0, 1, 8, 15, 16, 30}) {
        AddStep(probe, [] { SendMouseMove(940, 726); });
        probe.steps.push_back(tick([&, frames, since = -1]() mutable {
            if (frames >= 0 && (!panel() || ++since < frames))
                return false;
            seen.push_back(std::to_string(frames) + ": clicked at " + row());
            SendClick(940, 726);
            return true;
        }));
        for (int i = 0; i < 5; ++i)
            probe.steps.push_back(tick([] { return true; }));
        AddStep(probe, [&] {
            seen.back() += ", then " + row();
            if (TopModalChild("button_cancel"))
                ClickCentre("button_cancel");
            SendMouseMove(4, 760);
        });
        probe.steps.push_back(tick([&panel] { return panel() == nullptr; }));
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "-1: clicked at no panel, then no panel",
                        "0: clicked at state 0 alpha 0.00, buttons none, then state 2 alpha 1.00, buttons up",
                        "1: clicked at state 0 alpha 0.06, buttons none, then state 2 alpha 1.00, buttons up",
                        "8: clicked at state 0 alpha 0.51, buttons none, then state 2 alpha 1.00, buttons up",
                        "15: clicked at state 0 alpha 0.96, buttons none, then state 2 alpha 1.00, buttons up",
                        "16: clicked at state 1 alpha 1.00, buttons none, then state 2 alpha 1.00, buttons up",
                        "30: clicked at state 1 alpha 1.00, buttons none, then state 2 alpha 1.00, buttons up",
                    }));
    ExpectCleanLog();
}

// On OpenGL: the sample store of level 4 with the money of levels 1-3 (its bar, tags and money
// panel over the world's scenery), the tables' tag hovered until its panel shows (the finer
// tables previewed), and the tables bought (the click sparkles gone).
TEST_F(StoreScreenTest, TheSampleStoreOfLevelFourIsDrawnAsReviewed) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frames[3];
    EnterStoreFromLevel(probe);
    AddStep(probe, [] { SendMouseMove(4, 760); });
    AddWait(probe, 4);
    AddFrameCapture(probe, capture, frames[0]);
    AddStep(probe, [] { SendMouseMove(350, 360); });
    AddPanelShown(probe);
    AddWait(probe, 2);
    AddFrameCapture(probe, capture, frames[1]);
    // Bought as the store hands on a click, and by the buy button's function: no click
    // sparkles, and the images are taken long before the first ship or gull (10 s).
    AddStep(probe, [] {
        TStoreObjectHolder::GetInstance()->OnMouseDown(OC50::TVec2(350.0f, 360.0f));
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

// Names no reader of the store's files knows, in damaged copies of the sample's own files: a
// price tag whose grade is misspelt ("salute_lvl1" as "salute_lvl11", a grade the store has not),
// a price whose grade is misspelt ("wall_lvl2" as "wall_lvl22") where the money sums the wall
// bought before level 3, a misspelt attribute of the buy panel, and the second drink place's tag
// given twice (the second at the screen's corner). Each is named once with its file, element and
// text as the store screen goes (on into level 4), the run's only warnings, no line twice; the
// store goes without what the file meant (the salute's first grade has no tag, the wall's second
// grade cost nothing) and the first of a tag given twice stands where it stood.
TEST_F(StoreScreenTest, NamesNoReaderKnowsAreNamedOnceAsTheStoreGoes) {
    const std::string assets = UseOwnAssets({});
    const auto damaged = [](const std::string& file, const std::string& from, const std::string& to) {
        std::string text = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + file);
        const size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    std::string tags = damaged("config/world01/store_tags.xml", "<salute_lvl1 ", "<salute_lvl11 ");
    const size_t end = tags.find("</salute_lvl1>");
    ASSERT_NE(std::string::npos, end);
    tags.replace(end, 14, "</salute_lvl11>");
    const size_t place = tags.find("  <drink_place02 ");
    const size_t placeEnd = tags.find("</drink_place02>");
    ASSERT_NE(std::string::npos, placeEnd);
    std::string second = tags.substr(place, placeEnd + 17 - place);
    second.replace(second.find("position=\"940,726\""), 18, "position=\"1,1\"");
    tags.insert(placeEnd + 17, second);
    WriteOwnAsset(assets, "config/world01/store_tags.xml", tags);
    WriteOwnAsset(assets, "config/game_ui/panel_buy.xml",
                  damaged("config/game_ui/panel_buy.xml", "panel_show_delay=", "panel_show_dealy="));
    WriteOwnAsset(assets, "config/world01/store_prices.xml",
                  damaged("config/world01/store_prices.xml", " wall_lvl2=", " wall_lvl22="));
    Probe probe;
    EnterStoreFromLevel(probe, false, 3, [] {
        TStoreState bought = GetStoreState(3);
        bought.wall = 2;
        SetStoreState(bought, 3);
    });
    bool saluteTag = true;
    int money = -1;
    int wallPrice = -1;
    std::string placeTags;
    AddStep(probe, [&saluteTag, &money, &wallPrice, &placeTags] {
        for (const auto& tag : TStoreObjectHolder::GetInstance()->GetTags())
            if (tag->GetType() == 15 && tag->GetIndex() == 1)
                placeTags += std::to_string(int(tag->GetPosition().x)) + "," + std::to_string(int(tag->GetPosition().y)) + " ";
        saluteTag = bool(GetStoreTag(kSalute, 1, 0));
        money = TStoreObjectHolder::GetInstance()->GetMoney();
        wallPrice = GetStorePrice(kWall, 2, 0);
        ClickCentre("btn_start");
    });
    probe.steps.push_back([] { return TLevelSession::GetInstance() != nullptr && !StoreWindow(); });
    AddWait(probe, 5);
    EXPECT_EQ(0, Run(probe));
    EXPECT_FALSE(saluteTag);
    EXPECT_EQ("940,726 ", placeTags);
    // The three levels' scores; the wall bought before level 3 priced 0.
    EXPECT_EQ(950, money);
    EXPECT_EQ(0, wallPrice);
    const std::string log = Log();
    const std::vector<std::string> named = {
        "Warning: config/world01/store_tags.xml: tags/salute_lvl11 <salute_lvl11 position=",
        "no element <salute_lvl11> in <tags>; it is left out",
        "Warning: config/game_ui/panel_buy.xml: root/panel_buy <panel_buy fade_in_delay=\"0.25\" fade_out_delay=\"0.25\" "
        "button_buy_position=\"-128,28\" button_cancel_position=\"8,28\" panel_show_dealy=\"0.4\">: no attribute "
        "`panel_show_dealy` of <panel_buy>; it is left out",
    };
    const auto holding = [&log](std::initializer_list<std::string> texts) {
        size_t count = 0;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            count += std::all_of(texts.begin(), texts.end(),
                                 [&line](const std::string& text) { return line.find(text) != std::string::npos; });
        return count;
    };
    EXPECT_EQ(1u, holding({named[0], named[1]})) << log;
    EXPECT_EQ(1u, holding({named[2]})) << log;
    EXPECT_EQ(1u, holding({"Warning: config/world01/store_prices.xml: prices <prices waiter_tray_lvl1=\"100\"",
                           "no attribute `wall_lvl22` of <prices>; it is left out"}))
        << log;
    EXPECT_EQ(1u, holding({"Warning: config/world01/store_tags.xml: tags/drink_place02[1] is given more than once; the "
                           "first counts, not tags/drink_place02[2] <drink_place02 position=\"1,1\" layer=\"2000\""}))
        << log;
    // Those four are the run's only warnings, and no line is written twice.
    const std::vector<std::string> warnings = LogProblemsNaming(log, {"Warning"});
    EXPECT_EQ(4u, warnings.size()) << log;
    std::vector<std::string> sorted = warnings;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end())) << log;
}

// The store's hint file with its last word renamed or given twice, as an author may: the renamed
// one leaves its name missing, named once as the file is read with the names the file holds (the
// misspelt one left out, not named again; the last word's step still queued, without a bubble);
// a second hint of one name is left out (the doubled one queued once) and named once with file,
// element and text as the store's reading ends. The tutorial switched off, Start leads on into
// level 4.
TEST_F(StoreScreenTest, AHintRenamedOrGivenTwiceIsNamedOnceAndQueuedOnce) {
    const std::string sample = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/hints/store.xml");
    std::string renamed = sample;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<hint04 ", "<hint4 "}, {"</hint04>", "</hint4>"}})
        renamed.replace(renamed.find(from), from.size(), to);
    std::string doubled = sample;
    const size_t last = doubled.find("  <hint04 ");
    const size_t lastEnd = doubled.find("</hint04>\n") + 10;
    doubled.insert(lastEnd, doubled.substr(last, lastEnd - last));
    struct Row {
        const char* what;
        std::string file;
        size_t queued;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"renamed", renamed, 4,
         {MissingStoreHints("<hint04>", "<hint01>, <hint02>, <hint03>, <hint4>; <hint4> is left out", true)}},
        {"given twice", doubled, 4,
         {"Warning: config/hints/store.xml: root/hint04[1] is given more than once; the first counts, not "
          "root/hint04[2] <hint04 finish_delay=\"30\">"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteOwnAsset(UseOwnAssets({}), "config/hints/store.xml", row.file);
        Probe probe;
        // The row before switched the tutorials off.
        EnterStoreFromLevel(probe, true, 3, [] { SetTutorialsOn(); });
        size_t queued = 0;
        probe.steps.push_back([&queued] {
            gStoreNow += 100;
            TStoreObjectHolder* holder = TStoreObjectHolder::GetInstance();
            if (!holder || !holder->GetRunningHint() || !TopModalChild("tutorials_off"))
                return false;
            queued = 1 + holder->GetHintQueueSize();
            ClickCentre("tutorials_off");
            return true;
        });
        AddWait(probe, 5);
        AddStep(probe, [] { ClickCentre("btn_start"); });
        probe.steps.push_back([] { return TLevelSession::GetInstance() != nullptr && !StoreWindow(); });
        AddWait(probe, 5);
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(row.queued, queued);
        ExpectCleanLog(row.lines);
    }
}

} // namespace storescreentest
