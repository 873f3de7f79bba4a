// The mini-game's scenery, its tutorial hints, its HUD and its start and finish panels, on the
// running mini-game's own frames.
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"
#include "core/windows/TImage.h"
#include "core/windows/TText.h"
#include "game/DrawnSprites.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/minigame/MiniGameRun.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameEnvironment.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameHud.h"
#include "game/minigame/TMiniGameObject.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameStatusPanel.h"
#include "game/minigame/TMiniGameTimerPanel.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/screens/hints/TTimedHint.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/game_utils.h"
#include "support/TempDir.h"

#include <tinyxml.h>
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace mgtutorialtest {

using namespace mgtest;

// "hint01" waits 0.5 s (a click on the fruit can come first) and ends by itself 2 s after it is
// shown; "hint02" the same after 0.1 s. Both have buttons.
constexpr const char* kTutorialHints =
    "<root><hint01 start_delay='0.5' finish_delay='2'><panel label='hint_minigame01' position='512,600'><button/>"
    "</panel></hint01><hint02 start_delay='0.1' finish_delay='2'><panel label='hint_minigame02' "
    "position='512,600'><button/></panel></hint02></root>";

TMiniGameSession& Session() { return *MiniGame()->GetSession(); }
TMiniGameObjectHolder& Fruits() { return *Session().GetObjectHolder(); }

void SetTutorialsOff(int value) {
    OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
    prefs->SetInt("tutorialsoff", value, prefs->GetCurrentUser(), false);
}

// The hint's name, whether the time and fruits stand, and how many fruits take clicks.
std::string TutorialState() {
    TMiniGameSession& session = Session();
    int open = 0;
    for (const auto& fruit : Fruits().GetObjects())
        open += fruit->IsLocked() ? 0 : 1;
    const TTimedHint* hint = session.GetCurrentHint();
    return std::string(hint ? hint->GetName().CStr() : "-") + " queued " + std::to_string(session.GetHintQueueSize()) +
           " frozen " + std::to_string(session.IsTimerFrozen()) + " open " + std::to_string(open) + "/" +
           std::to_string(Fruits().GetObjects().size());
}

bool HintShown() {
    const TTimedHint* hint = Session().GetCurrentHint();
    return hint && hint->GetPanel() && hint->GetPanel()->GetState() == TPanelHint::kShown;
}

std::string TextOf(const char* name) {
    auto* text = dynamic_cast<OC50::TText*>(TopModalChild(name));
    return text ? text->GetText().CStr() : "<none>";
}

bool Visible(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    return window && (window->GetFlags() & OC50::TWindow::kVisible);
}

std::string TextureOf(const char* name) {
    auto* image = dynamic_cast<OC50::TImage*>(TopModalChild(name));
    return image && image->GetTexture() ? image->GetTexture()->GetName().CStr() : "<none>";
}

void ClickPanelChild(const char* name) {
    OC50::TWindow* window = TopModalChild(name);
    ASSERT_NE(window, nullptr) << name;
    const OC50::TRect r = window->GetGlobalRect();
    SendClick(r.left + r.GetWidth() / 2, r.top + r.GetHeight() / 2);
}

std::string SpriteText(const OC50::TTextSpritePtr& text) {
    return text && text->GetTextGraphic() ? text->GetTextGraphic()->GetText().CStr() : "<none>";
}

class MiniGameTutorialTest : public MiniGameRun {
protected:
    void SetUp() override {
        MiniGameRun::SetUp();
        m_assets = UsePlayAssets();
        WriteOwnAsset(m_assets, "config/hints/minigame.xml", kTutorialHints);
    }
    // Level 1 in play (with its tutorial unless told otherwise), from the start panel.
    static void AddPlay(Probe& probe, bool tutorials = true) {
        Do(probe, [tutorials] { SetTutorialsOff(tutorials ? 0 : 1); });
        AddMiniGame(probe, 1);
        Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
        Do(probe, [] {
            TGlobals::GetInstance()->SeedShuffles(5);
            Send("gameplay");
            SendClick(1000, 760);
        });
    }
    // Steps until the condition holds; a run that never gets there fails on the probe's limit.
    static void AddUntil(Probe& probe, std::function<bool()> condition) { Add(probe, std::move(condition)); }
    std::string m_assets;
};

// The tutorial of level 1 on the window's frames, for each way "hint01" ends: the first fruit is
// the tutorial fruit, the wave's fruits are locked; once it passes its point "hint01" stops the
// fruits and the time with only that fruit open; after "hint01" goes "hint02" follows in the next
// frame, everything still standing; "hint02" dismissed by a click anywhere frees all. The click on
// the fruit collects it also while the bubble shows its button: "hint01" asks for that click, so
// closing the bubble does not swallow it.
TEST_F(MiniGameTutorialTest, HintOneEndsByTheFruitItsButtonOrItsDelayAndHintTwoFreesAll) {
    enum EEnd { kFruitClick, kButton, kDelay, kFruitClickUnderTheBubble };
    for (const EEnd end : {kFruitClick, kButton, kDelay, kFruitClickUnderTheBubble}) {
        SCOPED_TRACE(int(end));
        Probe probe;
        StartOnTestClock(probe);
        AddPlay(probe);
        std::vector<std::string> seen;
        auto timeLeft = std::make_shared<float>(0.0f);
        auto fruitAt = std::make_shared<OC50::TVec2>();
        AddUntil(probe, [&seen] {
            if (Fruits().GetObjects().empty() || Session().HasCurrentHint())
                return Session().HasCurrentHint();
            if (seen.empty())
                seen.push_back("wave: first is tutorial " +
                               std::to_string(Fruits().GetTutorialObject() == Fruits().GetObjects().front().get()) +
                               " " + TutorialState());
            return false;
        });
        Do(probe, [&seen, timeLeft, fruitAt] {
            seen.push_back("requested: " + TutorialState() + " the open one is tutorial " +
                           std::to_string(!Fruits().GetTutorialObject()->IsLocked()));
            *timeLeft = Session().GetTimeLeft();
            *fruitAt = Fruits().GetTutorialObject()->GetPosition();
        });
        Frames(probe, 5);
        Do(probe, [&seen, timeLeft, fruitAt, end] {
            seen.push_back("standing " + std::to_string(Session().GetTimeLeft() == *timeLeft &&
                                                        Fruits().GetTutorialObject()->GetPosition().x == fruitAt->x));
            if (end == kFruitClick)
                SendClick(int(fruitAt->x), int(fruitAt->y));
        });
        if (end == kFruitClickUnderTheBubble) {
            AddUntil(probe, [] { return HintShown() && TopModalChild("hint_button"); });
            Do(probe, [fruitAt] { SendClick(int(fruitAt->x), int(fruitAt->y)); });
        }
        if (end == kButton) {
            // The bubble's own OK: a button without an action runs the mini-game's dismiss.
            AddUntil(probe, [] { return HintShown() && TopModalChild("hint_button"); });
            Do(probe, [] {
                const OC50::TRect r = TopModalChild("hint_button")->GetGlobalRect();
                SendClick(r.left + r.GetWidth() / 2, r.top + r.GetHeight() / 2);
            });
        }
        auto framesGone = std::make_shared<int>(0);
        AddUntil(probe, [framesGone] {
            const TTimedHint* hint = Session().GetCurrentHint();
            if (!hint)
                ++*framesGone;
            return hint && hint->GetName() == "hint02";
        });
        Do(probe, [&seen, framesGone] {
            seen.push_back("frames between " + std::to_string(*framesGone) + " " + TutorialState());
        });
        AddUntil(probe, [] { return HintShown(); });
        Do(probe, [] { SendClick(20, 20); });
        AddUntil(probe, [] { return !Session().HasCurrentHint(); });
        Do(probe, [&seen, timeLeft] {
            *timeLeft = Session().GetTimeLeft();
            seen.push_back("over: " + TutorialState());
        });
        Frames(probe, 1);
        Do(probe, [&seen, timeLeft] {
            seen.push_back("time runs " + std::to_string(Session().GetTimeLeft() < *timeLeft) + " tutorials_off shown " +
                           std::to_string(MiniGame()->FindChild("tutorials_off", -1) &&
                                          MiniGame()->FindChild("tutorials_off", -1)->IsEnabledAndVisible()));
        });
        EXPECT_EQ(0, Run(probe));
        // The clicked tutorial fruit was collected.
        const bool fruitClicked = end == kFruitClick || end == kFruitClickUnderTheBubble;
        const std::string clicked = fruitClicked ? "6/6" : "7/7";
        const std::vector<std::string> expected = {
            "wave: first is tutorial 1 - queued 2 frozen 0 open 0/7",
            "requested: hint01 queued 1 frozen 1 open 1/7 the open one is tutorial 1",
            "standing 1",
            "frames between 1 hint02 queued 0 frozen 1 open " + std::string(fruitClicked ? "0/7" : "1/7"),
            "over: - queued 0 frozen 0 open " + clicked,
            "time runs 1 tutorials_off shown 0",
        };
        EXPECT_EQ(expected, seen);
    }
}

// Tutorials switched off ("tutorialsoff" 7) before the fruit asks, while "hint01" waits, while
// it shows and while "hint02" shows: in the next frame no hint is left, nothing stands, every
// fruit is open.
TEST_F(MiniGameTutorialTest, TutorialsSwitchedOffAtEachStepEndTheTutorialInTheNextFrame) {
    const std::vector<std::function<bool()>> steps = {
        [] { return !Fruits().GetObjects().empty(); },
        [] { return Session().HasCurrentHint(); },
        [] { return HintShown(); },
        [] {
            const TTimedHint* hint = Session().GetCurrentHint();
            if (HintShown() && hint->GetName() == "hint01")
                LuaDo("MiniGameHintButtonClick()");
            return HintShown() && hint->GetName() == "hint02";
        },
    };
    for (size_t step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE(step);
        Probe probe;
        StartOnTestClock(probe);
        AddPlay(probe);
        AddUntil(probe, steps[step]);
        Do(probe, [] { SetTutorialsOff(7); });
        std::string after;
        Do(probe, [&after] { after = TutorialState(); });
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ("- queued 0 frozen 0 open 7/7", after);
    }
}

// Hint files the level must survive, and level 2, which loads no hint even with tutorials on.
// Without "hint01" its step still passes, without a bubble: the fruits and the time stand, the
// tutorial fruit alone open, until "hint02" ends; a file of 100 hints of one name keeps the first
// (and "hint02" it lacks is queued after it, without a bubble); hints without buttons end by the
// fruit's click or stay until the tutorials go; without the file there is no hint at all. Every
// level still ends.
TEST_F(MiniGameTutorialTest, HintFilesWithoutStepsOrButtonsOrWithTooManyAndLevelTwoLoadNoLock) {
    std::string hundred = "<root>";
    for (int i = 0; i < 100; ++i)
        hundred += "<hint01 start_delay='0'/>";
    hundred += "</root>";
    struct TCase {
        const char* name;
        std::string file; // empty: no file
        int level;
        std::string queued;
    };
    const std::vector<TCase> cases = {
        {"only hint02", "<root><hint02 start_delay='0' finish_delay='0.1'><panel><button/></panel></hint02></root>", 1,
         "queued 2 then: hint02 queued 0 frozen 1 open 1/7"},
        {"no buttons", "<root><hint01/><hint02/></root>", 1, "queued 2 then: hint01 queued 1 frozen 1 open 1/7"},
        {"hundred", hundred, 1, "queued 2 then: hint01 queued 1 frozen 1 open 1/7"},
        {"no file", "", 1, "queued 0 then: - queued 0 frozen 0 open 7/7"},
        {"level 2", kTutorialHints, 2, "queued 0 then: - queued 0 frozen 0 open 7/7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty())
            RemoveOwnAsset(m_assets, "config/hints/minigame.xml");
        else
            WriteOwnAsset(m_assets, "config/hints/minigame.xml", c.file);
        WriteOwnAsset(m_assets, "minigame/levels.xml",
                      "<levels><level01 level_time='3' speed_range='600,600' total_number_range='7,7' "
                      "goal_number_range='3,3' goal_type='2' goal_points='3'/><level02 level_time='3' "
                      "speed_range='600,600' total_number_range='7,7' goal_number_range='3,3' goal_type='2' "
                      "goal_points='3'/></levels>");
        Probe probe;
        StartOnTestClock(probe);
        std::string seen;
        Do(probe, [] { SetTutorialsOff(0); });
        AddMiniGame(probe, c.level);
        Do(probe, [&seen] { seen = "queued " + std::to_string(Session().GetHintQueueSize()); });
        AddUntil(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
        Do(probe, [] {
            TGlobals::GetInstance()->SeedShuffles(5);
            Send("gameplay");
            SendClick(1000, 760);
        });
        AddUntil(probe, [] { return !Fruits().GetObjects().empty(); });
        // Well past the point where the tutorial fruit asks (about the 30th frame).
        Frames(probe, 40);
        Do(probe, [&seen] {
            seen += " then: " + TutorialState();
            // A level whose hints hold everything ends once they go.
            SetTutorialsOff(1);
        });
        AddUntil(probe, [] { return MiniGame()->GetState() == TMiniGame::kFinishPanel; });
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(c.queued, seen);
    }
}

// The scenery with and without its ships and seagulls files, and without any of its files.
TEST_F(MiniGameTutorialTest, SceneryHasShipsAndGullsOnlyWithTheirFiles) {
    struct TCase {
        std::vector<const char*> removed;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {{}, "graphics 1 ships 1 gulls 1"},
        {{"config/minigame/ships.xml", "config/minigame/seagulls.xml"}, "graphics 1 ships 0 gulls 0"},
        {{"config/minigame/environment.xml", "config/minigame/ships.xml", "config/minigame/seagulls.xml"},
         "graphics 0 ships 0 gulls 0"},
    };
    for (const TCase& c : cases) {
        for (const char* file : c.removed)
            RemoveOwnAsset(m_assets, file);
        Probe probe;
        StartOnTestClock(probe);
        AddPlay(probe, false);
        Frames(probe, 20);
        std::string seen;
        Do(probe, [&seen] {
            const TMiniGameEnvironment* scenery = Session().GetEnvironment();
            seen = "graphics " + std::to_string(scenery->GetGraphics() != nullptr) + " ships " +
                   std::to_string(scenery->GetShips() != nullptr) + " gulls " +
                   std::to_string(scenery->GetSeagulls() != nullptr);
        });
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(c.expected, seen);
    }
}

// The HUD: "0 / 0" and hidden when built; glass and count hidden until the glass of the start
// has landed, then the level's count; a full count fills the glass; the timer shows the
// mini-game level's number and the seconds gone, and the closed sign once the time is out.
TEST_F(MiniGameTutorialTest, HudCountGlassTimeNumberAndClosedSign) {
    WriteOwnAsset(m_assets, "minigame/levels.xml",
                  "<levels><level01/><level02 level_time='20' speed_range='600,600' total_number_range='7,7' "
                  "goal_number_range='3,3' goal_type='2' goal_points='3'/></levels>");
    Probe probe;
    StartOnTestClock(probe);
    Do(probe, [] { SwitchTutorialsOff(); });
    std::vector<std::string> seen;
    // Shown exactly when no glass effect runs.
    auto glassRule = [] {
        const TMiniGameStatusPanel& status = *MiniGame()->GetHud()->GetStatusPanel();
        const bool over = Session().GetEffectHolder()->IsGlassEffectOver();
        return std::to_string(status.GetPointsText()->IsVisible() == over &&
                              status.GetGlass()->GetProgress()->GetParent()->IsVisible() == over);
    };
    Do(probe, [&seen] {
        TMiniGameStatusPanel panel;
        seen.push_back("built " + SpriteText(panel.GetPointsText()) + " shown " +
                       std::to_string(panel.GetPointsText()->IsVisible()) + " glass " +
                       std::to_string(panel.GetGlass()->GetProgress()->GetParent()->IsVisible()));
    });
    AddMiniGame(probe, 2);
    Do(probe, [&seen, glassRule] {
        const TMiniGameStatusPanel& status = *MiniGame()->GetHud()->GetStatusPanel();
        seen.push_back("show " + SpriteText(status.GetPointsText()) + " glass rule " + glassRule() + " level " +
                       SpriteText(MiniGame()->GetHud()->GetTimerPanel()->GetLevelText()));
        // The empty glass slides in once the level plays; the HUD's glass shows when it has landed.
        Send("gameplay");
    });
    AddUntil(probe, [] { return MiniGame()->GetHud()->GetStatusPanel()->GetPointsText()->IsVisible(); });
    Do(probe, [&seen] {
        const TMiniGameStatusPanel& status = *MiniGame()->GetHud()->GetStatusPanel();
        seen.push_back("landed " + SpriteText(status.GetPointsText()) + " glass " +
                       std::to_string(status.GetGlass()->GetProgress()->GetParent()->IsVisible()));
        SendClick(1000, 760);
        Session().SetScore(12);
    });
    Frames(probe, 70);
    Do(probe, [&seen] {
        TMiniGameStatusPanel& status = *MiniGame()->GetHud()->GetStatusPanel();
        const TMiniGameTimerPanel& timer = *MiniGame()->GetHud()->GetTimerPanel();
        // The score's shadow is drawn under it, as its child.
        const OC50::TTextSpritePtr shadow = qzgametest::DrawnChildOf<OC50::TTextSprite>(status.GetScoreText());
        seen.push_back("score " + SpriteText(status.GetScoreText()) + "/" + SpriteText(shadow) +
                       " time " + SpriteText(timer.GetTimeText()) + " closed " +
                       std::to_string(timer.GetClosedSign()->IsVisible()));
        status.SetCount(3, 3);
        const TMiniGameGlass& glass = *status.GetGlass();
        seen.push_back("full " + SpriteText(status.GetPointsText()) + " column " +
                       std::to_string(glass.GetProgress()->GetDrawSpec().sourceRect.top) + " of " +
                       std::to_string(glass.GetProgress()->GetDrawSpec().sourceRect.bottom));
        Session().ClearTimeLeft();
    });
    Frames(probe, 1);
    Do(probe, [&seen] {
        seen.push_back("out closed " +
                       std::to_string(MiniGame()->GetHud()->GetTimerPanel()->GetClosedSign()->IsVisible()));
    });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "built 0 / 0 shown 0 glass 0",
        "show 0 / 3 glass rule 1 level Level 2",
        "landed 0 / 3 glass 1",
        "score 12/12 time 1 closed 0",
        "full 3 / 3 column 0 of 96",
        "out closed 1",
    };
    EXPECT_EQ(expected, seen);
}

// The start panel fills its children and Play starts the level; the finish panel's cases: its
// texts (the piasters earned are those this play pays: none on a replay below the best; the best
// score's piasters under their label), what it hides, the stored best score, the piasters and the commit. A stored best of
// 2^31-1 is no new best; piasters of 2^31-1 are held there.
TEST_F(MiniGameTutorialTest, StartPanelStartsPlayAndFinishPanelPaysTheImprovementOnce) {
    struct TCase {
        int score, best, piasters;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {0, 0, 10, "earned 0 score Glasses: 0 new 0 replay 0 best 1 best_value Glasses: 0 best_earned 0 stored 0 piasters 10"},
        {3, 0, 10, "earned 3 score Glasses: 3 new 1 replay 1 best 0 best_value Glasses: 0 best_earned 0 stored 3 piasters 13"},
        {5, 3, 10, "earned 2 score Glasses: 5 new 1 replay 1 best 0 best_value Glasses: 0 best_earned 0 stored 5 piasters 12"},
        {2, 5, 10, "earned 0 score Glasses: 2 new 0 replay 0 best 1 best_value Glasses: 5 best_earned 5 stored 5 piasters 10"},
        {5, 5, -4, "earned 0 score Glasses: 5 new 0 replay 0 best 1 best_value Glasses: 5 best_earned 5 stored 5 piasters -4"},
        {INT_MAX, 0, INT_MAX, "earned 2147483647 score Glasses: 2147483647 new 1 replay 1 best 0 best_value Glasses: 0 "
                              "best_earned 0 stored 2147483647 piasters 2147483647"},
        {7, INT_MAX, 1, "earned 0 score Glasses: 7 new 0 replay 0 best 1 best_value Glasses: 2147483647 best_earned "
                        "2147483647 stored 2147483647 piasters 1"},
    };
    Probe probe;
    StartOnTestClock(probe);
    std::vector<std::string> seen;
    Do(probe, [] {
        SwitchTutorialsOff();
        LuaDo("DoModal = gRealDoModal");
    });
    AddMiniGame(probe, 1);
    AddUntil(probe, [] { return TopModalChild("image_fruit") != nullptr; });
    Do(probe, [&seen] {
        seen.push_back(TextOf("title") + "|" + TextOf("title_shadow") + "|" + TextOf("goal_value") + "|" +
                       TextOf("result_cost") + "|" + TextureOf("image_fruit") + "|" + TextureOf("image_juice") + "|" +
                       TextureOf("image_result"));
        ClickPanelChild("play");
    });
    AddUntil(probe, [] { return MiniGame()->GetState() == TMiniGame::kPlaying && !TopModalChild("image_fruit"); });
    for (const TCase& c : cases) {
        Do(probe, [c] {
            OC50::TPrefsDB* prefs = TPlayerSettings::GetInstance()->GetPrefsDB();
            prefs->SetInt("mg_level1_score", c.best, prefs->GetCurrentUser(), false);
            SetPiastersNumber(c.piasters);
            Session().SetScore(c.score);
            Send("finish_panel");
        });
        AddUntil(probe, [] { return TopModalChild("text_earned_value") != nullptr; });
        Do(probe, [&seen] {
            seen.push_back("earned " + TextOf("text_earned_value") + " score " + TextOf("text_score_value") +
                           " new " + std::to_string(Visible("text_new_highscore")) + " replay " +
                           std::to_string(Visible("text_replay")) + " best " +
                           std::to_string(Visible("text_highscore") && Visible("image_juice_highscore") &&
                                          Visible("text_highscore_value") && Visible("image_highscore_earned") &&
                                          Visible("highscore_earned_label") &&
                                          !TextOf("highscore_earned_label").empty()) +
                           " best_value " + (Visible("text_highscore_value") ? TextOf("text_highscore_value") : "Glasses: 0") +
                           " best_earned " + (Visible("text_highscore_earned") ? TextOf("text_highscore_earned") : "0") +
                           " stored " + std::to_string(GetMgLevelScore(1)) + " piasters " +
                           std::to_string(GetPiastersNumber()));
            LuaDo("DoPopModal('scripts/minigame/finish.lua')");
        });
        AddUntil(probe, [] { return TopModalChild("text_earned_value") == nullptr; });
    }
    auto inner = probe.afterInit;
    probe.afterInit = [inner] {
        inner();
        LuaDo("gRealDoModal = DoModal");
    };
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(cases.size() + 1, seen.size());
    EXPECT_EQ("Juice time 1|Juice time 1|3 fruits fill a glass|1|minigame/objects/fruit03|minigame/objects/juice03|"
              "minigame/objects/juice03",
              seen[0]);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].expected, seen[i + 1]) << i;
}

// Dialogs without any of the panels' children and no HUD documents: nothing is filled in, the
// HUD has no sprites but its glass, and the finish panel still stores and pays a new best.
TEST_F(MiniGameTutorialTest, PanelsWithoutChildrenAndAHudWithoutDocumentsStillPlayAndPay) {
    WriteOwnAsset(m_assets, "scripts/minigame/start.lua", "MakeDialog { MiniGameStart { name = 'bare_start' } }");
    WriteOwnAsset(m_assets, "scripts/minigame/finish.lua", "MakeDialog { MiniGameFinish { name = 'bare_finish' } }");
    RemoveOwnAsset(m_assets, "config/game_ui/panel_timer_mg.xml");
    WriteOwnAsset(m_assets, "config/game_ui/panel_status_mg.xml", "<panel/>");
    Probe probe;
    StartOnTestClock(probe);
    std::vector<std::string> seen;
    Do(probe, [] {
        SwitchTutorialsOff();
        SetPiastersNumber(INT_MAX - 1);
        LuaDo("DoModal = gRealDoModal");
    });
    AddMiniGame(probe, 1);
    AddUntil(probe, [] { return TopModalChild("bare_start") != nullptr; });
    Do(probe, [&seen] {
        const TMiniGameHud& hud = *MiniGame()->GetHud();
        seen.push_back("hud points " + std::to_string(hud.GetStatusPanel()->GetPointsText() != nullptr) + " clock " +
                       std::to_string(hud.GetTimerPanel()->GetClock() != nullptr));
        LuaDo("DoPopModal('scripts/minigame/start.lua')");
        Send("gameplay");
        Session().SetScore(5);
        Send("finish_panel");
    });
    AddUntil(probe, [] { return TopModalChild("bare_finish") != nullptr; });
    Do(probe, [&seen] {
        seen.push_back("stored " + std::to_string(GetMgLevelScore(1)) + " piasters " + std::to_string(GetPiastersNumber()));
    });
    auto inner = probe.afterInit;
    probe.afterInit = [inner] {
        inner();
        LuaDo("gRealDoModal = DoModal");
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"hud points 0 clock 0", "stored 5 piasters 2147483647"}), seen);
}

// The start panel of level 1 and the finish panel of a first play scoring 3, as drawn over the
// scenery and the HUD.
TEST_F(MiniGameTutorialTest, StartPanelAndFinishPanelWithANewBestAsDrawn) {
    Probe probe;
    probe.realDisplay = true;
    StartOnTestClock(probe);
    Do(probe, [] {
        SwitchTutorialsOff();
        LuaDo("DoModal = gRealDoModal");
    });
    AddMiniGame(probe, 1);
    AddUntil(probe, [] { return TopModalChild("image_fruit") != nullptr; });
    // The glass's sparkle sits at random.
    Do(probe, [] { MiniGame()->GetHud()->GetStatusPanel()->GetGlass()->GetSparkle()->SetVisible(false); });
    FrameCapture startCapture;
    qztest::Image start;
    AddFrameCapture(probe, startCapture, start);
    // No click: its sparkle would be drawn into the next frame.
    Do(probe, [] {
        LuaDo("DoPopModal('scripts/minigame/start.lua')");
        Send("gameplay");
    });
    AddUntil(probe, [] { return MiniGame()->GetState() == TMiniGame::kPlaying && !TopModalChild("image_fruit"); });
    Do(probe, [] {
        Session().SetScore(3);
        Session().ClearTimeLeft();
        for (const auto& fruit : Fruits().GetObjects())
            fruit->SetDone(true);
        Send("finish_panel");
    });
    AddUntil(probe, [] { return TopModalChild("text_earned_value") != nullptr; });
    FrameCapture finishCapture;
    qztest::Image finish;
    AddFrameCapture(probe, finishCapture, finish);
    auto inner = probe.afterInit;
    probe.afterInit = [inner] {
        inner();
        LuaDo("gRealDoModal = DoModal");
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(qztest::MatchesReference(start, QZ_GOLDEN_DIR, "minigame_start_panel"));
    EXPECT_TRUE(qztest::MatchesReference(finish, QZ_GOLDEN_DIR, "minigame_finish_panel_new_best"));
}

// The shipped emitters throw the tutorial fruit past its activation point at both ends of the
// first level's throw speeds (its "speed_range" widened by the fruit's "speed_off_range"), inside
// the screen, where the player can click it. Only the random part of the throw is pinned (0,0),
// so each end is thrown exactly.
class SampleTutorialFruitTest : public MiniGameRun {};

TEST_F(SampleTutorialFruitTest, PassesItsPointAtEveryThrowSpeed) {
    const auto staged = [](const std::string& file) {
        auto document = std::make_shared<TiXmlDocument>();
        document->Parse(qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + file).c_str());
        return document;
    };
    const auto levels = staged("minigame/levels.xml");
    const auto object = staged("config/minigame/object.xml");
    const auto emitters = staged("config/minigame/emitters.xml");
    const OC50::TVec2 speeds = ParseVec2(levels->RootElement()->FirstChildElement("level01")->Attribute("speed_range"));
    const OC50::TVec2 offsets = ParseVec2(object->RootElement()->Attribute("speed_off_range"));
    const OC50::TVec2 start = ParseVec2(emitters->RootElement()->Attribute("first_emitter_position"));
    const OC50::TVec2 focus = ParseVec2(emitters->RootElement()->Attribute("first_focus_position"));
    object->RootElement()->SetAttribute("speed_off_range", "0,0");
    TiXmlPrinter printer;
    object->Accept(&printer);
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "config/minigame/object.xml", printer.CStr());

    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 1);
    Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
    std::vector<std::string> seen;
    Do(probe, [&] {
        for (const float speed : {speeds.x + offsets.x, std::max(speeds.x, speeds.y) + offsets.y}) {
            TMiniGameObject fruit(0, start, focus, speed, true, true);
            int steps = 0;
            while (fruit.IsTutorial() && !fruit.IsDone() && steps < 2000) {
                fruit.Update(0.016f);
                ++steps;
            }
            const OC50::TVec2 at = fruit.GetPosition();
            const bool onScreen = at.x >= 0.0f && at.x < 1024.0f && at.y >= 0.0f && at.y < 768.0f;
            seen.push_back(std::to_string(int(speed)) + (fruit.IsTutorial() ? " never passed" : " passed") +
                           (onScreen ? " on screen" : " off screen"));
        }
        EXPECT_TRUE(Session().IsHintRequested());
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"480 passed on screen", "640 passed on screen"}), seen);
}

} // namespace mgtutorialtest
