// The tutorial hints in the running game over level 1, on the test's clock: a bubble's button
// "hint_button" is up only while the bubble is shown, at its place, once; an action that is no
// Lua is logged and a level click still dismisses its bubble; the sample's hint of level 1 waits
// for a ripe fruit on the tree, locks every station but the tree, points at it, and lets go once
// the waiter holds a fruit; the level
// window's "tutorials_off" stops it; the hint actions on the level's stations; and a bubble with
// arrow and button as OpenGL draws it.
#include "core/shell/TPrefsDB.h"
#include "core/windows/TWindow.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TObject.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/core/data/game_tables.h"
#include "game/screens/hints/THintAction.h"
#include "game/screens/hints/THintCondition.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/hints/THintScript.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/stations/TStation.h"
#include "game/world/stations/TStationHolder.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hintgametest {

using namespace qzgametest;

std::atomic<uint64_t> gHintNow{0};

THintHolder* Hints() {
    TAppLevelSession* session = TAppLevelSession::Get();
    return session ? session->GetHints() : nullptr;
}
TPanelHint* HintPanel() {
    THintScript* script = Hints() ? Hints()->GetCurrent() : nullptr;
    return script ? script->GetPanel() : nullptr;
}
// The running script's bubble is in that state.
bool HintPanelIn(int32_t state) { return HintPanel() && HintPanel()->GetState() == state; }
TStationHolder& Stations() { return *TAppLevelSession::Get()->GetStationHolder(); }

// The kind codes of the level's objects that are locked (or not), in ascending order ("-" none).
std::string LockedKinds(bool locked) {
    std::vector<int32_t> codes;
    for (const auto& object : Stations().GetObjects())
        if (object->IsLocked() == locked)
            codes.push_back(object->GetType());
    std::sort(codes.begin(), codes.end());
    std::string kinds;
    for (const int32_t code : codes)
        kinds += (kinds.empty() ? "" : ",") + std::to_string(code);
    return kinds.empty() ? "-" : kinds;
}

// The kind's code once per object of that kind, in the form LockedKinds writes.
std::string KindTimes(int32_t kind) {
    std::string kinds;
    for (const auto& object : Stations().GetObjects())
        if (object->GetType() == kind)
            kinds += (kinds.empty() ? "" : ",") + std::to_string(kind);
    return kinds;
}

bool ButtonShown(const char* name) {
    OC50::TWindow* button = TopModalChild(name);
    return button && button->IsEnabledAndVisible();
}

std::unique_ptr<TPanelHint> MakeHintPanel(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    return std::make_unique<TPanelHint>(document.RootElement());
}

class HintGameTest : public GameRun {
protected:
    // The level (1 unless told) in play, its hints kept or switched off; from then on the game's
    // clock moves 16 ms before each of the probe's frames.
    static void EnterPlay(Probe& probe, bool hints, int level = 1) {
        probe.afterInit = [] { TGlobals::GetInstance()->GetRandom().Seed(5); };
        probe.afterShutdown = [] { qzos::SetMonotonicSource({}); };
        AddLevelSteps(probe, level, hints);
        AddStep(probe, [] { LuaDo("SendGameMessage('gameplay')"); });
        probe.steps.push_back([] {
            if (LevelWindow()->GetState() != TGame::kPlaying)
                return false;
            gHintNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gHintNow.load(); });
            return true;
        });
    }
    // A step run each frame after the clock moved on.
    static void Each(Probe& probe, std::function<bool()> step) {
        probe.steps.push_back([step] {
            gHintNow += 16;
            return step();
        });
    }
};

// The sample's bubble (0.5 s in, 1 s out, button 60 px left of and 18 px below its centre) made
// and stepped as its owner does: no button while it fades in, one at its place once shown, still
// one after a second Show, none once hidden, and none when it is shown again.
TEST_F(HintGameTest, TheButtonIsUpOnlyWhileThePanelIsShownAtItsPlaceAndOnlyOnce) {
    Probe probe;
    EnterPlay(probe, false);
    std::unique_ptr<TPanelHint> panel;
    std::vector<std::string> seen;
    auto note = [&](const std::string& what) {
        OC50::TWindow* button = TopModalChild("hint_button");
        seen.push_back(what + ": state " + std::to_string(panel->GetState()) + ", button " +
                       (button ? std::to_string(button->GetRect().left) + "," + std::to_string(button->GetRect().top)
                               : std::string("none")));
    };
    Each(probe, [&] {
        panel = MakeHintPanel("<panel position='300,200'><button/></panel>");
        panel->Show();
        return true;
    });
    Each(probe, [&] {
        panel->Update();
        if (panel->GetState() == TPanelHint::kFadingIn) {
            if (TopModalChild("hint_button"))
                seen.push_back("a button while fading in");
            return false;
        }
        note("shown");
        return true;
    });
    Each(probe, [&] {
        panel->Show();
        panel->Update();
        note("shown again");
        // One button: after one is destroyed none is left.
        LuaDo("DestroyWindow('hint_button')");
        seen.push_back(std::string("after one destroyed: ") + (TopModalChild("hint_button") ? "another" : "none"));
        return true;
    });
    Each(probe, [&] {
        panel->Hide();
        note("hidden");
        panel->Update();
        panel->Show();
        return true;
    });
    Each(probe, [&] {
        panel->Update();
        if (panel->GetState() != TPanelHint::kShown)
            return false;
        note("back");
        panel.reset();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"shown: state 2, button 240,218", "shown again: state 2, button 240,218",
                                        "after one destroyed: none", "hidden: state 3, button none",
                                        "back: state 2, button none"}),
              seen);
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// A button whose action is no Lua: the dialog fails (logged), and a click of the level still
// dismisses the bubble, since the hint has a button.
TEST_F(HintGameTest, AnActionThatIsNoLuaIsLoggedAndALevelClickStillDismisses) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "config/hints/level01.xml",
                  "<root><hint_tree><panel position='512,200'><button action='this is ( no Lua'/></panel>"
                  "<finish_conditions><waiter item='fruit02'/></finish_conditions></hint_tree></root>");
    Probe probe;
    EnterPlay(probe, true);
    std::vector<std::string> seen;
    Each(probe, [&] {
        if (!HintPanelIn(TPanelHint::kShown))
            return false;
        seen.push_back(std::string("shown, button window ") + (TopModalChild("hint_button") ? "up" : "none") +
                       ", has button " + (HintPanel()->HasButton() ? "yes" : "no"));
        SendClick(900, 100);
        return true;
    });
    Each(probe, [&] {
        if (!HintPanelIn(TPanelHint::kFadingOut))
            return false;
        seen.push_back("dismissed");
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"shown, button window none, has button yes", "dismissed"}), seen);
    EXPECT_NE(std::string::npos, Log().find("Lua Error")) << Log();
}

// The sample's level 1: once the tree bears a ripe fruit, every station but the tree is locked and
// the bubble points down at the tree, no button, the level's "tutorials_off" up; the waiter picks
// a fruit and all unlock, the bubble fades, and the coin's hint waits with the switch still up.
TEST_F(HintGameTest, LevelOnesHintPointsAtTheTreeUntilTheWaiterHoldsAFruit) {
    Probe probe;
    EnterPlay(probe, true);
    std::vector<std::string> seen;
    Each(probe, [&] {
        if (!HintPanelIn(TPanelHint::kShown))
            return false;
        const TPanelHint& panel = *HintPanel();
        seen.push_back(std::string("tree ") +
                       (Stations().FindStation(kTree01, -1, item::kFruit01) ? "bears a ripe fruit" : "bare"));
        seen.push_back("unlocked " + LockedKinds(false));
        seen.push_back(std::string("arrow ") + (DrawnChildOf<OC50::TAnimatedSprite>(panel.GetPanelSprite())->IsVisible() ? "shown " : "none ") +
                       std::to_string(int(panel.GetArrowDirection().x)) + "," +
                       std::to_string(int(panel.GetArrowDirection().y)) + ", button " +
                       (panel.HasButton() ? "yes" : "no") + ", switch " + (ButtonShown("tutorials_off") ? "up" : "down"));
        return true;
    });
    // Once the tree bears a ripe fruit, a click on it.
    Each(probe, [&] {
        if (!Stations().FindStation(kTree01, -1, item::kFruit01))
            return false;
        SendClick(90, 330);
        return true;
    });
    Each(probe, [&] {
        if (!HintPanelIn(TPanelHint::kFadingOut))
            return false;
        seen.push_back("fading, locked " + LockedKinds(true));
        return true;
    });
    // The bubble gone, the next hint (the first tip coin's) waits to start: the tutorial is not over.
    Each(probe, [&] {
        const THintScript* script = Hints()->GetCurrent();
        if (!script || script->GetState() != THintScript::kWaiting)
            return false;
        seen.push_back(std::string("gone, next waiting with its bubble ") +
                       (HintPanelIn(TPanelHint::kHidden) ? "hidden" : "shown") + ", switch " +
                       (ButtonShown("tutorials_off") ? "up" : "down"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"tree bears a ripe fruit", "unlocked " + std::to_string(kTree01),
                                        "arrow shown 0,1, button no, switch up", "fading, locked -",
                                        "gone, next waiting with its bubble hidden, switch up"}),
              seen);
}

// The level window's switch: the hint goes at the next frame, every station unlocks, nothing is
// queued, the switch hides, and the player's "tutorialsoff" is 1.
TEST_F(HintGameTest, TheLevelsTutorialsOffSwitchStopsTheHints) {
    Probe probe;
    EnterPlay(probe, true);
    std::vector<std::string> seen;
    Each(probe, [&] {
        if (!HintPanelIn(TPanelHint::kShown) || !ButtonShown("tutorials_off"))
            return false;
        SendClick(108, 36);
        return true;
    });
    Each(probe, [&] {
        if (Hints()->HasActiveHint())
            return false;
        seen.push_back("locked " + LockedKinds(true) + ", queue " + (Hints()->IsQueueEmpty() ? "empty" : "not empty") +
                       ", switch " + (ButtonShown("tutorials_off") ? "up" : "down") + ", tutorialsoff " +
                       std::to_string(TPlayerSettings::GetInstance()->GetPrefsDB()->GetInt("tutorialsoff", 0, -2)));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"locked -, queue empty, switch down, tutorialsoff 1"}), seen);
}

// The station actions on the dressed level 1 (hints off): all, one kind, one kind and index, and
// a kind no station has; the station poll of the tree that bears a fruit.
TEST_F(HintGameTest, TheStationActionsAndTheTreesPollOnTheLevel) {
    Probe probe;
    EnterPlay(probe, false);
    std::vector<std::string> seen;
    std::string tables;
    auto act = [](const std::string& xml) {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        THintAction(document.RootElement()).Execute();
    };
    // Each action in turn, then what is locked (or, after a lock of all, what is not).
    struct TActionStep {
        const char* label;
        const char* action;
        bool listLocked;
    };
    const TActionStep actions[] = {
        {"all", "<lock_all_objects/>", false},
        {"tree", "<unlock_object type='tree01'/>", false},
        {"table 1", "<unlock_object type='table' index='1'/>", false},
        {"nonsense", "<unlock_object type='nonsense'/>", false},
        {"none", "<unlock_all_objects/>", true},
        {"tables", "<lock_object type='table'/>", true},
    };
    Each(probe, [&] {
        tables = KindTimes(kTable);
        for (const TActionStep& step : actions) {
            act(step.action);
            seen.push_back(std::string(step.label) + (step.listLocked ? ": locked " : ": unlocked ") +
                           LockedKinds(step.listLocked));
        }
        act("<unlock_all_objects/>");
        return true;
    });
    std::unique_ptr<THintCondition> tree, other;
    Each(probe, [&] {
        TiXmlDocument document;
        document.Parse("<c><station type='tree01' item='fruit01'/><station type='tree02' item='fruit02'/></c>");
        tree = std::make_unique<THintCondition>(document.RootElement()->FirstChildElement());
        other = std::make_unique<THintCondition>(document.RootElement()->FirstChildElement()->NextSiblingElement());
        return true;
    });
    Each(probe, [&] {
        tree->Update();
        other->Update();
        if (tree->IsSatisfied() != Stations().FindStation(kTree01, -1, item::kFruit01))
            seen.push_back("the poll and the tree disagree");
        if (!tree->IsSatisfied())
            return false;
        seen.push_back(std::string("tree bears: met, tree02: ") + (other->IsSatisfied() ? "met" : "not met"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    const std::string tree01 = std::to_string(kTree01), table = std::to_string(kTable);
    EXPECT_EQ((std::vector<std::string>{"all: unlocked -", "tree: unlocked " + tree01,
                                        "table 1: unlocked " + tree01 + "," + table, "nonsense: unlocked " + tree01 + "," + table,
                                        "none: locked -", "tables: locked " + tables,
                                        "tree bears: met, tree02: not met"}),
              seen);
}

// A level's hint file as an author may damage it: a hint renamed (level 1's coin, level 2's
// monkey) or given twice (level 1's tree), played with the tutorial on to the level's result. A
// renamed hint leaves the name the level's tutorial knows missing: named once as the file is read,
// with the names it holds (the new name left out); a second hint of one name is left out and
// named once, with file, element and text, as the level's reading ends. The level queues one
// script less, a doubled hint once; each line is its row's only warning; the shipped files queue
// every hint and name nothing. Each level ends in its time.
TEST_F(HintGameTest, AHintRenamedOrGivenTwiceIsNamedOnceAndLeftOut) {
    const auto staged = [](int level) {
        return qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/config/hints/level0" + std::to_string(level) +
                                ".xml");
    };
    const auto renamed = [&staged](int level, const std::string& from, const std::string& to) {
        std::string text = staged(level);
        for (const auto& [a, b] : {std::pair{"<" + from + ">", "<" + to + ">"}, {"</" + from + ">", "</" + to + ">"}}) {
            const size_t at = text.find(a);
            EXPECT_NE(std::string::npos, at) << a;
            text.replace(at, a.size(), b);
        }
        return text;
    };
    // Level 1's tree hint again after itself.
    std::string doubled = staged(1);
    const size_t tree = doubled.find("  <hint_tree>");
    const size_t treeEnd = doubled.find("</hint_tree>\n") + 13;
    doubled.insert(treeEnd, doubled.substr(tree, treeEnd - tree));
    struct Row {
        const char* what;
        int level;
        std::string file;
        size_t scripts;
        std::string line; // empty: none
    };
    const std::vector<Row> rows = {
        {"level 1 as shipped", 1, staged(1), 2, ""},
        {"level 2 as shipped", 2, staged(2), 1, ""},
        {"level 1's coin hint renamed", 1, renamed(1, "hint_coin", "hint_con"), 1,
         "Warning: config/hints/level01.xml: root <root>: holds no <hint_coin>, a hint its tutorial plays (it holds "
         "<hint_tree>, <hint_con>; <hint_con> is left out); the tutorial goes on without it"},
        {"level 2's monkey hint renamed", 2, renamed(2, "hint_monkey", "hint_monky"), 0,
         "Warning: config/hints/level02.xml: root <root>: holds no <hint_monkey>, a hint its tutorial plays (it holds "
         "<hint_monky>; <hint_monky> is left out); the tutorial goes on without it"},
        {"level 1's tree hint given twice", 1, doubled, 2,
         "Warning: config/hints/level01.xml: root/hint_tree[1] is given more than once; the first counts, not "
         "root/hint_tree[2] <hint_tree>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string assets = UseOwnAssets({});
        WriteOwnAsset(assets, "config/hints/level0" + std::to_string(row.level) + ".xml", row.file);
        Probe probe;
        probe.afterInit = [] { TGlobals::GetInstance()->GetRandom().Seed(5); };
        probe.afterShutdown = [] { qzos::SetMonotonicSource({}); };
        AddLevelSteps(probe, row.level, true);
        AddStep(probe, [] { LuaDo("SendGameMessage('gameplay')"); });
        size_t scripts = 99;
        probe.steps.push_back([&scripts] {
            if (LevelWindow()->GetState() != TGame::kPlaying || !Hints())
                return false;
            gHintNow = qzos::MonotonicMs() + 1000;
            qzos::SetMonotonicSource([] { return gHintNow.load(); });
            scripts = (Hints()->GetCurrent() ? 1 : 0) + Hints()->GetQueueSize();
            TAppLevelSession::Get()->GetTaskHolder()->SetTimeLeft(3.0f);
            return true;
        });
        Each(probe, [] {
            gHintNow += 84;
            return LevelWindow()->GetState() == TGame::kFinishPanel;
        });
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(row.scripts, scripts);
        const std::vector<std::string> warnings = LogProblemsNaming(Log(), {"Warning"});
        std::string all;
        size_t named = 0;
        for (const std::string& warning : warnings) {
            all += warning + "\n";
            named += !row.line.empty() && warning.find(row.line) != std::string::npos;
        }
        EXPECT_EQ(row.line.empty() ? 0u : 1u, warnings.size()) << all;
        EXPECT_EQ(row.line.empty() ? 0u : 1u, named) << all;
    }
}

// Level 2's monkey bubble ("Bring it its fruit, then click OK") waits for the monkey to leave:
// the click that closes it, on the tree, also sends the waiter there, and she picks the fruit the
// monkey wants. A bubble that asks for nothing but its OK (level 1's first, shown at once and
// going by itself after a minute) takes the click whole: it closes and the waiter stays. Frames
// of 100 ms.
TEST_F(HintGameTest, TheClickThatClosesABubbleAskingForAnActionAlsoActs) {
    struct Row {
        const char* what;
        int level;
        std::string file; // empty: the level's own
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"the sample's monkey bubble", 2, "",
         "clicked the tree: bubble fading out, waiter walking to the tree; then she holds the fruit"},
        {"a bubble with only its OK", 1,
         "<root><hint_tree><panel label='hint_level01_coin' position='600,90'><button/></panel>"
         "<finish_conditions><time delay='60'/></finish_conditions></hint_tree></root>",
         "clicked the tree: bubble fading out, waiter standing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string assets = UseOwnAssets({});
        if (!row.file.empty())
            WriteOwnAsset(assets, "config/hints/level0" + std::to_string(row.level) + ".xml", row.file);
        Probe probe;
        EnterPlay(probe, true, row.level);
        std::string seen;
        // Once the bubble shows its OK and the tree bears a fruit, a click on the tree.
        Each(probe, [&seen] {
            gHintNow += 84;
            TWaiter* waiter = TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter();
            if (!HintPanelIn(TPanelHint::kShown) || !TopModalChild("hint_button") ||
                !Stations().FindStation(kTree01, -1, item::kFruit01) || !waiter->IsIdle())
                return false;
            SendClick(90, 330);
            return true;
        });
        // The next frame: the waiter takes what was queued for her.
        Each(probe, [&seen] {
            TWaiter* waiter = TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter();
            TStation* target = waiter->GetTarget();
            seen = std::string("clicked the tree: bubble ") +
                   (HintPanelIn(TPanelHint::kFadingOut) ? "fading out" : "not closed") + ", waiter " +
                   (waiter->GetAction() == TWaiter::kWalking ? "walking" : "standing") +
                   (target ? std::string(" to ") + (target->GetType() == kTree01 ? "the tree" : "another station")
                           : std::string());
            return true;
        });
        // Then, for the walk, until she holds the tree's fruit.
        Each(probe, [&seen] {
            gHintNow += 84;
            if (seen.find("walking") == std::string::npos)
                return true;
            if (!TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter()->HasItem(item::kFruit01))
                return false;
            seen += "; then she holds the fruit";
            return true;
        });
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(row.expected, seen);
    }
}

// The customer and monkey polls on level 2 (hints off), in frames of 100 ms: the guest of table 2
// led on as the waiter's visits would (menu taken, order served), each pattern met in the frame
// its state shows; a pattern of the wildcard table is never polled; the first monkey is seen
// while it comes in.
TEST_F(HintGameTest, CustomerAndMonkeyPollsAskTheLevelsCharacters) {
    Probe probe;
    probe.afterInit = [] { TGlobals::GetInstance()->GetRandom().Seed(7); };
    probe.afterShutdown = [] { qzos::SetMonotonicSource({}); };
    AddLevelSteps(probe, 2);
    AddStep(probe, [] {
        gHintNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gHintNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
    });
    std::map<std::string, std::unique_ptr<THintCondition>> polls;
    AddStep(probe, [&] {
        for (const char* element :
             {"<customer index='2' state='order_wait'/>", "<customer index='2' state='pay_wait'/>",
              "<customer state='order_wait'/>", "<customer index='2' type='11' order='soda'/>",
              "<monkey index='0' state='appear'/>", "<monkey index='1' state='appear'/>"}) {
            TiXmlDocument document;
            document.Parse(element);
            polls[element] = std::make_unique<THintCondition>(document.RootElement());
        }
    });
    std::map<std::string, std::string> metWith;
    probe.steps.push_back([&] {
        gHintNow += 100;
        TCharacterHolder& characters = *TAppLevelSession::Get()->GetCharacterHolder();
        TCustomer* guest = characters.GetTableCustomer(2);
        TMonkey* monkey = characters.GetMonkey(0);
        for (auto& [element, condition] : polls) {
            if (condition->IsSatisfied())
                continue;
            condition->Update();
            if (condition->IsSatisfied())
                metWith[element] = (element.find("monkey") != std::string::npos)
                                       ? "monkey state " + std::to_string(monkey ? monkey->GetState() : -1)
                                       : "guest state " + std::to_string(guest ? guest->GetState() : -1) +
                                             " wants " + std::to_string(guest ? guest->GetRequest() : -1);
        }
        if (guest && guest->GetRequest() == TCustomer::kRequestMenu)
            guest->TakeOrder();
        else if (guest && guest->GetState() == TCustomer::kOrderWait)
            guest->Serve();
        return metWith.count("<customer index='2' state='pay_wait'/>") &&
               metWith.count("<monkey index='0' state='appear'/>");
    });
    EXPECT_EQ(0, Run(probe));
    const std::string orderWait = std::to_string(TCustomer::kOrderWait), payWait = std::to_string(TCustomer::kPayWait);
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"<customer index='2' state='order_wait'/>",
                   "guest state " + orderWait + " wants " + std::to_string(item::kSoda)},
                  {"<customer index='2' state='pay_wait'/>",
                   "guest state " + payWait + " wants " + std::to_string(TCustomer::kRequestMoney)},
                  {"<customer index='2' type='11' order='soda'/>",
                   "guest state " + orderWait + " wants " + std::to_string(item::kSoda)},
                  {"<monkey index='0' state='appear'/>", "monkey state " + std::to_string(TMonkey::kAppear)},
              }),
              metWith);
}

// A bubble with its arrow and OK button over level 1, as OpenGL draws it.
TEST_F(HintGameTest, ABubbleWithArrowAndButtonMatchesItsReviewedImage) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "config/hints/level01.xml",
                  "<root><hint_tree><panel label='hint_level01_tree' position='512,300'>"
                  "<arrow direction='down' position='0,110'/><button/></panel>"
                  "<finish_conditions><waiter item='fruit02'/></finish_conditions></hint_tree></root>");
    Probe probe;
    probe.realDisplay = true;
    EnterPlay(probe, true);
    Each(probe, [] {
        SendMouseMove(4, 4);
        return true;
    });
    FrameCapture capture;
    qztest::Image frame;
    // The frame drawn once the bubble is fully shown with its button.
    Each(probe, [&capture] {
        if (!HintPanelIn(TPanelHint::kShown) || !TopModalChild("hint_button"))
            return false;
        capture.Start();
        return true;
    });
    Each(probe, [&capture, &frame] { return capture.Take(frame); });
    EXPECT_EQ(0, Run(probe));
    // The bubble, 320 by 140 around (512, 300), and its arrow below it.
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 352, 230, 320, 220), QZ_GOLDEN_DIR, "hint_panel"));
    EXPECT_EQ(std::vector<std::string>(), LogProblemsNaming(Log(), {"hint", "panel", "arrow", "button"}));
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

} // namespace hintgametest
