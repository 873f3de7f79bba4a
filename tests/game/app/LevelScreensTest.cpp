// The level's HUD and its start and result panels in the running game: the HUD made on "show"
// and refreshed by the level window's timer (money against goal and expert, the clock and the
// closed sign, the task lines), the start panel over a level with a task done in an earlier play,
// each result panel reached by play and the developer keys, the panels' timer keeping the UI
// clock going under their dialog, and panel documents that are missing or hold bad values.
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "core/shell/developer_check.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TClickSparkles.h"
#include "game/app/TGame.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/runtime/TTimer.h"
#include "game/core/player/player_progress.h"
#include "game/screens/hud/TLevelHud.h"
#include "game/screens/panels/TPanelExcellent.h"
#include "game/screens/panels/TPanelFail.h"
#include "game/screens/panels/TPanelNormal.h"
#include "game/screens/panels/TPanelStart.h"
#include "game/screens/hud/TStatusPanel.h"
#include "game/screens/hud/TTimerPanel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace levelscreenstest {

using namespace qzgametest;

// The level panels' dialog and the HUD's column on the screen.
constexpr uint32_t kDialogLeft = 172, kDialogTop = 154, kDialogWidth = 680, kDialogHeight = 460;
// The HUD from the right of the result dialog, which may or may not be up when the time is out.
constexpr uint32_t kHudLeft = 856, kHudWidth = 168, kHudHeight = 480;

OC50::TWindowManager* Manager() { return OC50::TPlatform::GetInstance()->GetWindowManager(); }

TGame* Game() {
    OC50::TScreen* root = Manager()->GetRootWindow();
    return root ? dynamic_cast<TGame*>(root->FindChild("thegame", -1)) : nullptr;
}

TTaskHolder& Tasks() { return *TAppLevelSession::Get()->GetTaskHolder(); }
TStatusPanel& Status() { return *Game()->GetHud()->GetStatusPanel(); }
TTimerPanel& Timer() { return *Game()->GetHud()->GetTimerPanel(); }

OC50::TWindow* FindInTop(const char* name) {
    OC50::TModalWindow* top = Manager()->GetTopModal();
    return top ? top->FindChild(name, -1) : nullptr;
}

std::string SpriteText(const OC50::TTextSpritePtr& text) {
    return text && text->GetTextGraphic() ? text->GetTextGraphic()->GetText().CStr() : "<none>";
}

std::string ColorText(const OC50::TColor& c) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f,%.2f,%.2f,%.2f", c.r, c.g, c.b, c.a);
    return text;
}

// A text child of the top modal: its text and colour.
std::string WindowText(const char* name) {
    OC50::TWindow* window = FindInTop(name);
    auto* text = dynamic_cast<OC50::TText*>(window);
    if (!text)
        return "<none>";
    const std::string colour = text->GetTextGraphic() ? ColorText(text->GetTextGraphic()->GetColor()) : "-";
    return std::string(text->GetText().CStr()) + " @" + colour;
}

// The image's name among the game's panel images, "none" or "other".
std::string TextureName(const std::shared_ptr<OC50::TTexture>& texture) {
    if (!texture)
        return "none";
    for (const char* name : {"piasters", "task_check_complete", "task_check_failed", "score_back", "score_normal",
                             "score_expert", "closed", "panel_timer"})
        if (texture == TResourceManager::GetInstance()->GetTexture(OC50::TString((std::string("game/game_ui/") + name).c_str())))
            return name;
    return "other";
}

// A sprite as the screen shows it: hidden, or its image at its position.
std::string SpriteState(const OC50::TSpritePtr& sprite) {
    if (!sprite)
        return "<none>";
    if (!sprite->IsVisible())
        return "hidden";
    const auto& at = sprite->GetDrawSpec().matrix[2];
    return TextureName(sprite->GetTexture()) + " " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y));
}

std::string StagedAsset(const std::string& relative) {
    return qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + relative);
}

// The sample's level file with level 1's tasks (and optionally its goal and expert) replaced.
std::string LevelFileWith(const std::string& tasks, const std::string& values = "") {
    std::string text = StagedAsset("levels/pack01.xml");
    const std::string sampleTasks = "<tasks customers_catered=\"4\"/>";
    const size_t at = text.find(sampleTasks);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, sampleTasks.size(), "<tasks " + tasks + "/>");
    if (!values.empty()) {
        const std::string sampleValues = "goal=\"200\" expert=\"340\"";
        const size_t v = text.find(sampleValues);
        EXPECT_NE(v, std::string::npos);
        text.replace(v, sampleValues.size(), values);
    }
    return text;
}

class LevelScreensTest : public GameRun {
protected:
    // From the main menu into level 1 without its tutorial, its panels opened for real unless
    // `panels` is false; `before` runs first (stored progress).
    static void EnterLevel(Probe& probe, bool panels, std::function<void()> before = [] {}) {
        probe.steps.push_back([] { return FindInTop("mainmenu") != nullptr; });
        probe.steps.push_back([panels, before] {
            SwitchTutorialsOff();
            before();
            if (!panels)
                LuaDo("DoModal = function() end");
            LuaDo("SetGamePart(2); SwapToModal('scripts/loader.lua');");
            return true;
        });
        if (!panels)
            probe.steps.push_back([] {
                TGame* game = Game();
                return game && game->GetState() != TGame::kFadingIn && game->GetFadeAlpha() == 0.0f;
            });
        else
            probe.steps.push_back([] { return FindInTop("start") != nullptr; });
    }
    // The start panel's Play clicked, once it is there.
    static bool ClickPlay() {
        OC50::TWindow* play = FindInTop("play");
        if (!play)
            return false;
        const OC50::TRect area = play->GetGlobalRect();
        SendClick(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2);
        return true;
    }
    // Play from the start panel, with the game's clock then held: the task holder's countdown
    // stands while the HUD is read.
    static void PlayHeld(Probe& probe) {
        probe.steps.push_back(ClickPlay);
        probe.steps.push_back([] {
            // The click's sparkles run on the game's clock: they go before it is held.
            if (Game()->GetState() != TGame::kPlaying ||
                (TClickSparkles::Get() && TClickSparkles::Get()->GetEffectCount() != 0))
                return false;
            TGlobals::GetInstance()->SetGamePause(true);
            return true;
        });
    }
    // A frame captured a few frames on, once the pointer's move has been seen and the sparkles
    // of the last click are gone.
    static void AddCapture(Probe& probe, FrameCapture& capture, qztest::Image& frame) {
        for (int i = 0; i < 3; ++i)
            probe.steps.push_back([] { return true; });
        probe.steps.push_back([] { return !TClickSparkles::Get() || TClickSparkles::Get()->GetEffectCount() == 0; });
        probe.steps.push_back([&capture] {
            capture.Start();
            return true;
        });
        probe.steps.push_back([&capture, &frame] { return capture.Take(frame); });
    }
};

// The status panel as the player reads it.
std::string StatusRow() {
    TStatusPanel& s = Status();
    // The cover hangs under the bar, the shadow under the score: each drawn with its parent.
    const OC50::TSpritePtr cover = DrawnChildOf<OC50::TSprite>(s.GetBar());
    return std::to_string(Tasks().GetEarned()) + ": " + SpriteText(s.GetGoalLabel()) + " " +
           SpriteText(s.GetGoalValue()) + " " + ColorText(s.GetGoalValue()->GetTextGraphic()->GetColor()) +
           ", bar " + TextureName(s.GetBar()->GetTexture()) + " over " + TextureName(cover->GetTexture()) +
           " cut " + std::to_string(cover->GetDrawSpec().sourceRect.bottom) + ", score " +
           SpriteText(s.GetScoreText()) + "/" + SpriteText(DrawnChildOf<OC50::TTextSprite>(s.GetScoreText()));
}

std::string TimerRow() {
    TTimerPanel& t = Timer();
    return "elapsed " + SpriteText(t.GetTimeText()) + ", frame " + std::to_string(t.GetClock()->GetFrame()) +
           ", closed " + (t.GetClosedSign()->IsVisible() ? "shown" : "hidden");
}

std::string TaskLine(int line) {
    TStatusPanel& s = Status();
    char alpha[16];
    std::snprintf(alpha, sizeof alpha, "%.2f", s.GetTaskText(line)->GetDrawSpec().alpha);
    return SpriteText(s.GetTaskText(line)) + " alpha " + alpha + ", check " + SpriteState(s.GetTaskCheck(line));
}

// Level 1 of the sample (goal 200, expert 340, 120 s, one task): the start panel with one task,
// then the HUD through the money it earns and the time it has left.
TEST_F(LevelScreensTest, TheHudFollowsTheMoneyAgainstGoalAndExpertAndTheClockToClosing) {
    Probe probe;
    std::vector<std::string> start, money;
    std::string first;
    EnterLevel(probe, true);
    probe.steps.push_back([&] {
        auto* panel = dynamic_cast<TPanelStart*>(FindInTop("start"));
        EXPECT_NE(panel, nullptr);
        if (!panel)
            return true;
        for (const char* name : {"title", "goal_value", "expert_value", "task01", "task_cost01", "task02"})
            start.push_back(name + std::string(" ") + WindowText(name));
        start.push_back("sprites " + SpriteState(panel->GetTaskSprite(0)) + " / " +
                        SpriteState(panel->GetTaskSprite(1)));
        return true;
    });
    PlayHeld(probe);
    probe.steps.push_back([&] {
        TTimerPanel& t = Timer();
        // The closed text is drawn on the sign over its shadow: the sign's last text.
        first = SpriteText(t.GetLevelText()) + "; frame " + std::to_string(t.GetClock()->GetFrame()) + " of " +
                std::to_string(t.GetClock()->GetFrameCount()) + ", closed " +
                (t.GetClosedSign()->IsVisible() ? "shown" : "hidden") + "; closed text " + SpriteText(DrawnTexts(t.GetClosedSign()).back()) +
                "; piasters " + SpriteText(Status().GetPiastersText()) + "; " + TaskLine(0) + "; " + TaskLine(1);
        return true;
    });
    // Each row waits for the window's own timer step to show the money.
    for (const int add : {0, 100, 100, 70, 130, INT_MAX}) {
        probe.steps.push_back([add] {
            Tasks().AddMoney(add);
            return true;
        });
        probe.steps.push_back([&] {
            if (SpriteText(Status().GetScoreText()) != std::to_string(Tasks().GetEarned()) + " $")
                return false;
            money.push_back(StatusRow());
            return true;
        });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(start, (std::vector<std::string>{
                         "title Level 1 @0.35,0.22,0.10,1.00", "goal_value 200 $ @0.25,0.17,0.08,1.00",
                         "expert_value 340 $ @0.25,0.17,0.08,1.00", "task01 4 customers served @0.25,0.17,0.08,1.00",
                         "task_cost01 2 @0.25,0.17,0.08,1.00", "task02  @0.25,0.17,0.08,1.00",
                         "sprites piasters 772,412 / hidden"}));
    EXPECT_EQ(first, "Level 1; frame 0 of 8, closed hidden; closed text Closed; piasters 0; "
                     "Customers served: 0/4 alpha 1.00, check hidden;  alpha 1.00, check hidden");
    // The normal bar fills over the empty one up to the goal; from the goal the expert bar starts
    // empty under the normal one, and past the expert value it shows whole.
    const std::string normal = "0.35,0.22,0.10,1.00", expert = "0.67,0.24,0.16,1.00";
    EXPECT_EQ(money, (std::vector<std::string>{
                         "0: Goal 200 $ " + normal + ", bar score_normal over score_back cut 120, score 0 $/0 $",
                         "100: Goal 200 $ " + normal + ", bar score_normal over score_back cut 60, score 100 $/100 $",
                         "200: Expert 340 $ " + expert + ", bar score_expert over score_normal cut 120, score 200 $/200 $",
                         "270: Expert 340 $ " + expert + ", bar score_expert over score_normal cut 60, score 270 $/270 $",
                         "400: Expert 340 $ " + expert + ", bar score_expert over score_normal cut 0, score 400 $/400 $",
                         "2147483647: Expert 340 $ " + expert +
                             ", bar score_expert over score_normal cut 0, score 2147483647 $/2147483647 $"}));
    const std::string log = Log();
    for (const char* line : {"ERROR", "Warning: ", "not found", "Lua Error"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

// Three tasks, the second done in an earlier play, and an expert value equal to the goal: the two
// lowest kinds fill the lines, the done one with its check and faded text; at the goal the expert
// bar is full. Then the clock through the time left, past the end of the level time too.
TEST_F(LevelScreensTest, ThreeTasksFillTwoLinesAnExpertAtTheGoalFillsTheBarAndTheClockRunsToClosed) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "levels/pack01.xml",
                  LevelFileWith("combo_menu_length=\"0\" customers_catered=\"-5\" level_score=\"3\"",
                                "goal=\"100\" expert=\"100\""));
    Probe probe;
    std::vector<std::string> seen, clock;
    EnterLevel(probe, false, [] { SetLevelTask(3, 1); });
    probe.steps.push_back([&] {
        // The level's start: nothing earned yet.
        if (SpriteText(Status().GetGoalLabel()) != "Goal")
            return false;
        seen.push_back(TaskLine(0));
        seen.push_back(TaskLine(1));
        Tasks().ReachGoal();
        return true;
    });
    probe.steps.push_back([&] {
        if (SpriteText(Status().GetGoalLabel()) != "Expert")
            return false;
        seen.push_back(StatusRow());
        return true;
    });
    // Outside play the level does not end when its time is up.
    for (const float left : {1.0f, 0.5f, 0.0f, -0.2f, 1.0f}) {
        probe.steps.push_back([left] {
            Tasks().SetTimeLeft(Tasks().GetLevelTime() * left);
            return true;
        });
        probe.steps.push_back([&, left] {
            const int elapsed = int(Tasks().GetLevelTime() * (1.0f - left));
            if (SpriteText(Timer().GetTimeText()) != std::to_string(elapsed))
                return false;
            clock.push_back(TimerRow());
            return true;
        });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Combo of 0 menus: 0/0 alpha 1.00, check hidden",
                        "-5 customers served alpha 0.50, check task_check_complete 992,430",
                        "100: Expert 100 $ 0.67,0.24,0.16,1.00, bar score_expert over score_normal cut 0, score 100 $/100 $"}));
    // Past the level time the clock keeps its last frame; the closed sign stays once shown.
    EXPECT_EQ(clock, (std::vector<std::string>{"elapsed 0, frame 0, closed hidden", "elapsed 60, frame 4, closed hidden",
                                               "elapsed 120, frame 7, closed shown",
                                               "elapsed 144, frame 7, closed shown",
                                               "elapsed 0, frame 0, closed shown"}));
}

} // namespace levelscreenstest

namespace levelscreenstest {

// The dial of level 1 (120 s, eight frames) through the time the level has left: each frame stands
// for an eighth of the clock, from its first second to its last; the last frame stays to the end.
TEST_F(LevelScreensTest, TheDialTurnsOneFramePerEighthOfTheClock) {
    Probe probe;
    EnterLevel(probe, false);
    struct Row {
        int elapsed;
        int frame;
    };
    std::vector<Row> rows;
    for (int eighth = 0; eighth < 8; ++eighth)
        for (const int into : {0, 1, 14})
            rows.push_back({eighth * 15 + into, eighth});
    rows.push_back({119, 7});
    std::vector<std::string> seen, expected;
    int frames = 0;
    probe.steps.push_back([&frames] {
        frames = Timer().GetClock()->GetFrameCount();
        return true;
    });
    for (const Row& row : rows) {
        expected.push_back("elapsed " + std::to_string(row.elapsed) + ", frame " + std::to_string(row.frame));
        probe.steps.push_back([row] {
            EXPECT_EQ(Tasks().GetLevelTime(), 120.0f) << "the table counts in 15 s eighths";
            Tasks().SetTimeLeft(Tasks().GetLevelTime() - float(row.elapsed));
            return true;
        });
        // The level window's timer step shows it.
        probe.steps.push_back([&seen, row] {
            if (SpriteText(Timer().GetTimeText()) != std::to_string(row.elapsed))
                return false;
            seen.push_back("elapsed " + std::to_string(row.elapsed) + ", frame " +
                           std::to_string(Timer().GetClock()->GetFrame()));
            return true;
        });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(seen, expected);
}

// Level 1 with two tasks, the score task done in an earlier play; the excellent panel's script
// also has the goal and expert children, which that panel leaves alone.
class ResultPanelsTest : public LevelScreensTest {
protected:
    // Also compares the dialog drawn on OpenGL with the reviewed image of that name.
    std::vector<std::string> PlayToResult(const std::vector<int>& keys, const char* golden) {
        const std::string assets = UseOwnAssets({});
        WriteOwnAsset(assets, "levels/pack01.xml", LevelFileWith("customers_catered=\"4\" level_score=\"250\""));
        WriteOwnAsset(assets, "scripts/game/excellent.lua",
                      "dofile( 'scripts/game/level_panel.lua' )( 'PanelExcellent', 'level_excellent_title', "
                      "{ 'earned_value', 'goal_value', 'expert_value', 'piasters_value' }, { 'next', 'menu' } )");
        Probe probe;
        probe.realDisplay = true;
        probe.afterInit = [] { SetCheats(); };
        std::vector<std::string> seen;
        EnterLevel(probe, true, [] { SetLevelTask(5, 1); });
        PlayStarted(probe);
        for (const int key : keys)
            probe.steps.push_back([key] {
                SendKey(key);
                return true;
            });
        probe.steps.push_back([&] {
            auto* panel = dynamic_cast<TLevelPanel*>(FindInTop("result"));
            if (!panel)
                return false;
            seen.push_back(panel->GetClassName());
            for (const char* name :
                 {"title", "earned_value", "goal_value", "expert_value", "piasters_value", "task01", "task02"})
                seen.push_back(name + std::string(" ") + WindowText(name));
            seen.push_back("sprites " + SpriteState(panel->GetTaskSprite(0)) + " / " +
                           SpriteState(panel->GetTaskSprite(1)) + ", piaster " +
                           SpriteState(panel->GetPiasterSprite()));
            SendMouseMove(4, 4);
            return true;
        });
        FrameCapture capture;
        qztest::Image frame;
        AddCapture(probe, capture, frame);
        EXPECT_EQ(0, Run(probe));
        EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, kDialogLeft, kDialogTop, kDialogWidth, kDialogHeight),
                                             QZ_GOLDEN_DIR, golden));
        const std::string log = Log();
        for (const char* line : {"ERROR", "Warning: ", "not found", "Lua Error"})
            EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
        return seen;
    }
    static void PlayStarted(Probe& probe) {
        probe.steps.push_back(ClickPlay);
        probe.steps.push_back([] { return Game()->GetState() == TGame::kPlaying; });
    }
};

const std::string kText = " @0.25,0.17,0.08,1.00";
const std::string kDone = " @0.16,0.48,0.16,1.00";
const std::string kFailed = " @0.72,0.20,0.14,1.00";

TEST_F(ResultPanelsTest, TimeUpBeforeTheGoalShowsTheFailPanelWithEarnedAgainstGoal) {
    EXPECT_EQ(PlayToResult({'Y'}, "level_panel_fail"), (std::vector<std::string>{
                                       "TPanelFail", "title Time is up @0.35,0.22,0.10,1.00", "earned_value 0 $" + kText,
                                       "goal_value 200 $" + kText, "expert_value <none>", "piasters_value 3" + kText,
                                       "task01 4 customers served" + kFailed, "task02 Score of 250 reached" + kDone,
                                       "sprites task_check_failed 772,412 / task_check_complete 772,462, piaster "
                                       "piasters 482,352"}));
}

TEST_F(ResultPanelsTest, TheGoalReachedShowsTheNormalPanelWithEarnedAgainstExpert) {
    EXPECT_EQ(PlayToResult({'G', 'Y'}, "level_panel_normal"),
              (std::vector<std::string>{
                  "TPanelNormal", "title Goal reached @0.35,0.22,0.10,1.00", "earned_value 200 $" + kText,
                  "goal_value <none>", "expert_value 340 $" + kText, "piasters_value 3" + kText,
                  "task01 4 customers served" + kFailed, "task02 Score of 250 reached" + kDone,
                  "sprites task_check_failed 772,412 / task_check_complete 772,462, piaster piasters 482,352"}));
}

TEST_F(ResultPanelsTest, TheExpertValueWithEveryTaskDoneShowsTheExcellentPanelWithoutTargets) {
    EXPECT_EQ(PlayToResult({'E', 'P', 'Y'}, "level_panel_excellent"),
              (std::vector<std::string>{
                  "TPanelExcellent", "title Expert! @0.35,0.22,0.10,1.00", "earned_value 340 $" + kText,
                  "goal_value " + kText, "expert_value " + kText, "piasters_value 5" + kText,
                  "task01 4 customers served" + kDone, "task02 Score of 250 reached" + kDone,
                  "sprites task_check_complete 772,412 / task_check_complete 772,462, piaster piasters 482,392"}));
}

// With the fail panel up, clicks outside it reach nothing: the level behind takes neither the
// pointer nor the click, the panel stays, and no click mark shows there (on the tree, the HUD, the
// sky and the stations); a click on the panel itself is marked.
TEST_F(ResultPanelsTest, AClickOutsideTheResultPanelReachesNothing) {
    Probe probe;
    probe.afterInit = [] { SetCheats(); };
    struct Row {
        const char* where;
        int x, y;
    };
    const Row rows[] = {{"the tree", 90, 330},  {"the HUD", 930, 300}, {"the sky", 512, 60},
                        {"the stations", 600, 680}, {"the panel", 190, 595}};
    std::vector<std::string> seen;
    EnterLevel(probe, true);
    PlayStarted(probe);
    probe.steps.push_back([] {
        SendKey('Y');
        return true;
    });
    probe.steps.push_back([] {
        return FindInTop("result") != nullptr &&
               (!TClickSparkles::Get() || TClickSparkles::Get()->GetEffectCount() == 0);
    });
    for (const Row& row : rows) {
        probe.steps.push_back([&seen, row] {
            const OC50::TPoint before = TAppLevelSession::Get()->GetMousePosition();
            SendClick(row.x, row.y);
            const OC50::TPoint after = TAppLevelSession::Get()->GetMousePosition();
            seen.push_back(std::string(row.where) + ": marks " + std::to_string(TClickSparkles::Get()->GetEffectCount()) +
                           ", level pointer " + (after.x == before.x && after.y == before.y ? "kept" : "moved") +
                           ", " + (FindInTop("result") ? "panel up" : "panel gone") + ", " +
                           (Game()->GetState() == TGame::kFinishPanel ? "finished" : "other state"));
            return true;
        });
        // The mark plays out before the next click.
        probe.steps.push_back([] { return TClickSparkles::Get()->GetEffectCount() == 0; });
    }
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "the tree: marks 0, level pointer kept, panel up, finished",
                        "the HUD: marks 0, level pointer kept, panel up, finished",
                        "the sky: marks 0, level pointer kept, panel up, finished",
                        "the stations: marks 0, level pointer kept, panel up, finished",
                        "the panel: marks 1, level pointer kept, panel up, finished"}));
}

// The start panel over a level whose score task was done in an earlier play: its texts and
// colours, a piaster beside the open task and a check beside the done one; while it is up, its
// own timer is what keeps the UI clock going, and the HUD below stands.
TEST_F(LevelScreensTest, TheStartPanelShowsOpenAndDoneTasksAndKeepsTheUiClockGoing) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "levels/pack01.xml", LevelFileWith("customers_catered=\"4\" level_score=\"250\""));
    Probe probe;
    std::vector<std::string> seen;
    uint32_t uiStart = 0;
    std::string hudScore;
    EnterLevel(probe, true, [] { SetLevelTask(5, 1); });
    probe.steps.push_back([&] {
        auto* panel = dynamic_cast<TPanelStart*>(FindInTop("start"));
        EXPECT_TRUE(panel && panel->IsKindOf(TPanelStart::ClassId()) && !panel->IsKindOf(TPanelFail::ClassId()));
        if (!panel)
            return true;
        for (const char* name :
             {"title", "title_shadow", "goal_value", "expert_value", "task01", "task_cost01", "task02", "task_cost02",
              "task_about"})
            seen.push_back(name + std::string(" ") + WindowText(name));
        seen.push_back("sprites " + SpriteState(panel->GetTaskSprite(0)) + " / " +
                       SpriteState(panel->GetTaskSprite(1)));
        uiStart = TGlobals::GetInstance()->GetUITimer().GetClock()->GetTime();
        Tasks().AddMoney(10);
        hudScore = SpriteText(Status().GetScoreText());
        return true;
    });
    probe.steps.push_back([&] {
        EXPECT_NE(FindInTop("start"), nullptr);
        return TGlobals::GetInstance()->GetUITimer().GetClock()->GetTime() >= uiStart + 300;
    });
    probe.steps.push_back([&] {
        EXPECT_EQ(SpriteText(Status().GetScoreText()), hudScore) << "only the top modal's timers run";
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "title Level 1 @0.35,0.22,0.10,1.00", "title_shadow Level 1 @0.10,0.05,0.00,0.30",
                        "goal_value 200 $" + kText, "expert_value 340 $" + kText, "task01 4 customers served" + kText,
                        "task_cost01 2" + kText, "task02 Score of 250 reached" + kDone, "task_cost02 " + kText,
                        "task_about " + kText, "sprites piasters 772,412 / task_check_complete 772,462"}));
    EXPECT_EQ(hudScore, "0 $");
}

// Where a newcomer first meets a combo, the sample's level 2: its start panel says under the
// tasks what the combo asks.
TEST_F(LevelScreensTest, TheStartPanelSaysWhatAComboAsks) {
    Probe probe;
    std::vector<std::string> seen;
    EnterLevel(probe, true, [] { SetLevelNumber(2); });
    probe.steps.push_back([&] {
        for (const char* name : {"task01", "task02", "task_about"})
            seen.push_back(name + std::string(" ") + WindowText(name));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "task01 Combo of 2 orders done" + kText, "task02 5 customers served" + kText,
                        "task_about Combo: serve 2 orders in a row, handing out no menu and collecting no bill "
                        "between." + kText}));
}

// A timer document without its element, a status document of bad values, a level of goal and
// expert 0 without tasks, and a start panel whose keys have the wrong Lua types: one warning for the
// missing element and one for each bad value, the defaults, and a HUD that goes on updating.
TEST_F(LevelScreensTest, BadPanelDocumentsAndKeysGiveOneWarningAndTheDefaults) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "levels/pack01.xml", LevelFileWith("level_score=\"-5\"", "goal=\"0\" expert=\"0\""));
    WriteOwnAsset(assets, "config/game_ui/panel_timer.xml", "<panel_clock image_panel_timer='x'/>");
    WriteOwnAsset(assets, "config/game_ui/panel_status.xml",
                  "<panel_status pos_panel_status='nan,1e39' image_score_back='game/game_ui/score_back' "
                  "image_score_normal='nowhere' text_complete_alpha='nan' pos_task_text01='1e39,-1e39'>"
                  "<text_score color='300,-5,x' pos='nan,nan'/><text_score_shadow/><text_piasters w='-4' h='1e12'/>"
                  "<text_piasters_shadow/><text_goal_label color_normal='300,-5,x'/><text_goal_value/><text_task/>"
                  "</panel_status>");
    WriteOwnAsset(assets, "scripts/game/start.lua",
                  "MakeDialog { PanelStart { name = 'start', x = 10, y = 20, w = 300, h = 200, "
                  "task_completed_color = 'x', task_gold01_pos = { 1 }, task_check01_pos = 'nan,1e39', "
                  "Text { name = 'task01', x = 0, y = 0, w = 200, h = 30 }, "
                  "Button { name = 'play', x = 0, y = 100, w = 100, h = 40, close = true, "
                  "command = function() SendGameMessage( 'gameplay' ) end } } }");
    Probe probe;
    std::vector<std::string> seen;
    EnterLevel(probe, true, [] { SetLevelTask(5, 1); });
    probe.steps.push_back([&] {
        auto* panel = dynamic_cast<TPanelStart*>(FindInTop("start"));
        EXPECT_NE(panel, nullptr);
        if (panel)
            seen.push_back("start " + WindowText("task01") + ", " + SpriteState(panel->GetTaskSprite(0)) + " / " +
                           SpriteState(panel->GetTaskSprite(1)));
        return true;
    });
    PlayHeld(probe);
    probe.steps.push_back([&] {
        EXPECT_EQ(Timer().GetClock(), nullptr);
        Timer().SetTimeLeft(0.0f);
        Timer().SetTimeElapsed(1e30f);
        Tasks().AddMoney(INT_MAX);
        Tasks().SetTimeLeft(-1.0f);
        return true;
    });
    probe.steps.push_back([&] {
        if (SpriteText(Status().GetScoreText()) != "2147483647 $")
            return false;
        seen.push_back(StatusRow());
        seen.push_back(TaskLine(0) + "; " + TaskLine(1));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    // Without "background" the sprite positions count from the panel; "nan,1e39" reads as 1, 39.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "start Score of -5 reached @0.00,0.00,0.00,1.00, task_check_complete 11,59 / hidden",
                        "2147483647: Expert 0 $ 0.00,0.00,0.00,1.00, bar none over none cut 0, score 2147483647 "
                        "$/2147483647 $",
                        "Score of -5 reached alpha 0.00, check none 0,0;  alpha 1.00, check hidden"}));
    const std::string log = Log();
    size_t warnings = 0;
    for (size_t at = log.find("Warning: "); at != std::string::npos; at = log.find("Warning: ", at + 1))
        ++warnings;
    // The missing element, and each bad value of the status document once, naming it.
    const char* const lines[] = {
        "Warning: HUD: \"config/game_ui/panel_timer.xml\" has no \"panel_timer\" element",
        "panel_status \"pos_panel_status\" is \"nan,1e39\"",
        "panel_status \"pos_task_text01\" is \"1e39,-1e39\"",
        "panel_status \"text_complete_alpha\" is \"nan\"",
        "panel_status/text_goal_label \"color_normal\" is \"300,-5,x\"",
        "panel_status/text_piasters \"h\" is \"1e12\"; 768 is used (0..768)",
        // A side below 0 was no box in silence; it is held to 0 and named like any other.
        "panel_status/text_piasters \"w\" is \"-4\"; 0 is used (0..1024)",
        "panel_status/text_score \"color\" is \"300,-5,x\"",
        "panel_status/text_score \"pos\" is \"nan,nan\"",
    };
    EXPECT_EQ(warnings, std::size(lines)) << log;
    for (const char* line : lines) {
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        if (at != std::string::npos)
            EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "once: " << line;
    }
}

// On OpenGL: the start panel, then the HUD at the start of play, with the goal reached and with
// the time up, each compared with its reviewed image.
TEST_F(LevelScreensTest, TheStartPanelAndTheHudAreDrawnAsReviewed) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "levels/pack01.xml", LevelFileWith("customers_catered=\"4\" level_score=\"250\""));
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frames[4];
    EnterLevel(probe, true, [] { SetLevelTask(5, 1); });
    probe.steps.push_back([] {
        SendMouseMove(4, 4);
        return true;
    });
    AddCapture(probe, capture, frames[0]);
    PlayHeld(probe);
    probe.steps.push_back([] {
        SendMouseMove(4, 4);
        return true;
    });
    AddCapture(probe, capture, frames[1]);
    probe.steps.push_back([] {
        Tasks().ReachGoal();
        return true;
    });
    probe.steps.push_back([] { return SpriteText(Status().GetGoalLabel()) == "Expert"; });
    AddCapture(probe, capture, frames[2]);
    probe.steps.push_back([] {
        Tasks().SetTimeLeft(0.0f);
        return true;
    });
    probe.steps.push_back([] { return Timer().GetClosedSign()->IsVisible(); });
    AddCapture(probe, capture, frames[3]);
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frames[0], kDialogLeft, kDialogTop, kDialogWidth, kDialogHeight),
                                         QZ_GOLDEN_DIR, "level_panel_start"));
    const char* const names[] = {"level_hud_start", "level_hud_goal", "level_hud_closed"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(qztest::MatchesReference(AreaOf(frames[i + 1], kHudLeft, 0, kHudWidth, kHudHeight), QZ_GOLDEN_DIR,
                                             names[i]));
}

} // namespace levelscreenstest
