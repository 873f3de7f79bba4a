// The runner against bad scripts and bad states: each fails naming the script's line and none
// hangs; a dump that changed writes the run's file beside the test output; a planted warning in
// the log fails the run at the command that was running, also in the last turn and at the shutdown.
#include "core/foundation/log.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/playthrough/PlayRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace qzplay;
namespace fs = std::filesystem;

PlayScript Parse(const std::string& text) {
    PlayScript script;
    std::string error;
    EXPECT_TRUE(ParsePlayScript("test.play", text, &script, &error)) << error;
    return script;
}

PlayOutcome Play(const std::string& text, std::function<void(int)> afterTurn = nullptr) {
    PlayOptions options;
    options.workFolder = QZ_STAGE_DIR;
    options.afterTurn = std::move(afterTurn);
    return RunPlayScript(Parse(text), options);
}

TEST(PlayScriptTest, LinesThatAreNoCommandFailNamingTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frames 3\njump 4", "test.play:2: unknown command \"jump\""},
        {"# comment\n\nframes", "test.play:3: frames takes one count"},
        {"frames 0", "test.play:1: frames takes one count"},
        {"frames 2x", "test.play:1: frames takes one count"},
        {"frames 99999999999", "test.play:1: frames takes one count"},
        {"until", "test.play:1: until takes a window's name"},
        {"until start -1", "test.play:1: until takes a window's name"},
        {"until start 5 6", "test.play:1: until takes a window's name"},
        {"press", "test.play:1: press takes one window's name"},
        {"click 10", "test.play:1: click takes two whole numbers"},
        {"click ten 10", "test.play:1: click takes two whole numbers"},
        {"type", "test.play:1: type takes the text"},
        {"typed hello", "test.play:1: unknown command \"typed\""},
        {"key NoSuchKey", "test.play:1: no key is named \"NoSuchKey\""},
        {"key AudioPlay", "test.play:1: no key is named \"AudioPlay\""},  // SDL knows it; the window layer has no key there
        {"key", "test.play:1: key takes one key's name"},
        {"hash", "test.play:1: hash takes one label"},
        {"text title", "test.play:1: text takes a window's name and the text it shows"},
        {"cheats on", "test.play:1: cheats takes nothing"},
        {"expect", "test.play:1: expect takes a field"},
        {"expect minigame.score >=", "test.play:1: expect takes a field"},
        {"expect minigame.score => 1", "test.play:1: expect takes a field"},
        {"expect minigame.score = 1", "test.play:1: expect takes a field"},
        {"expect score >= 1", "test.play:1: expect takes a field"},
        {"expect .score >= 1", "test.play:1: expect takes a field"},
        {"expect minigame. >= 1", "test.play:1: expect takes a field"},
        {"expect modal.name < menu", "test.play:1: expect takes a field"},  // text has no order
        {"expect minigame.score >= 1x", "test.play:1: expect takes a field"},
        {"expect minigame.score >= nan", "test.play:1: expect takes a field"},
        {"bot 0", "test.play:1: bot takes at most one count of turns"},
        {"bot many", "test.play:1: bot takes at most one count of turns"},
        {"bot 5 6", "test.play:1: bot takes at most one count of turns"},
        {"bot 99999999", "test.play:1: bot takes at most one count of turns"},
        {"catch 0", "test.play:1: catch takes at most a count of fruits"},
        {"catch 1001", "test.play:1: catch takes at most a count of fruits"},
        {"catch two", "test.play:1: catch takes at most a count of fruits"},
        {"catch 2 0", "test.play:1: catch takes at most a count of fruits"},
        {"catch 2 30 4", "test.play:1: catch takes at most a count of fruits"},
    };
    for (const auto& [text, message] : cases) {
        PlayScript script;
        std::string error;
        EXPECT_FALSE(ParsePlayScript("test.play", text, &script, &error)) << text;
        EXPECT_EQ(0u, error.rfind(message, 0)) << text << " gave: " << error;
        EXPECT_TRUE(script.commands.empty());
    }
}

TEST(PlayScriptTest, CommandsKeepTheirLinesAndArguments) {
    const PlayScript script =
        Parse("# a comment\r\n  frames 12  \r\nuntil start\nuntil result 40\npress play\nclick 5 -7\n"
              "type  Ann Lee \nkey Escape\nhash end\nbot\nbot 500\ncatch\ncatch 3\ncatch 3 200\n");
    ASSERT_EQ(13u, script.commands.size());
    EXPECT_EQ(2, script.commands[0].line);
    EXPECT_EQ(12, script.commands[0].count);
    EXPECT_EQ(kDefaultUntilTurns, script.commands[1].count);
    EXPECT_EQ(40, script.commands[2].count);
    EXPECT_EQ("play", script.commands[3].text);
    EXPECT_EQ(-7, script.commands[4].y);
    EXPECT_EQ("Ann Lee", script.commands[5].text);
    EXPECT_NE(0, script.commands[6].scancode);
    EXPECT_EQ(PlayCommand::kHash, script.commands[7].kind);
    EXPECT_EQ(9, script.commands[7].line);
    EXPECT_EQ(PlayCommand::kBot, script.commands[8].kind);
    EXPECT_EQ(kDefaultBotTurns, script.commands[8].count);
    EXPECT_EQ(500, script.commands[9].count);
    EXPECT_EQ(PlayCommand::kCatch, script.commands[10].kind);
    EXPECT_EQ(1, script.commands[10].fruits);
    EXPECT_EQ(kDefaultUntilTurns, script.commands[10].count);
    EXPECT_EQ(3, script.commands[11].fruits);
    EXPECT_EQ(kDefaultUntilTurns, script.commands[11].count);
    EXPECT_EQ(3, script.commands[12].fruits);
    EXPECT_EQ(200, script.commands[12].count);
}

// An expect line against a dump: the field found by its section and key, compared as a number
// when the value is one and as the whole text otherwise.
TEST(PlayScriptTest, ExpectHoldsOrSaysWhatTheDumpHolds) {
    const std::string dump = "minigame: score=0\nminigame: fruit1.x=512.50\nminigame: state=-1\n"
                             "modal: name=Level Result\nplayer: money=hex:0a\nplayer: name=Player 1\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"expect minigame.score == 0", ""},
        {"expect minigame.score == 0.00", ""},
        {"expect minigame.score >= 0", ""},
        {"expect minigame.score <= 0", ""},
        {"expect minigame.score != 1", ""},
        {"expect minigame.fruit1.x > 512.4", ""},
        {"expect minigame.fruit1.x < 513", ""},
        {"expect minigame.state < 0", ""},
        {"expect modal.name == Level Result", ""},
        {"expect modal.name != Level", ""},
        {"expect player.name == Player 1  ", ""},
        {"expect minigame.score >= 1", "expect minigame.score >= 1 does not hold: minigame.score is 0"},
        {"expect minigame.score > 0", "expect minigame.score > 0 does not hold: minigame.score is 0"},
        {"expect minigame.score != 0", "expect minigame.score != 0 does not hold: minigame.score is 0"},
        {"expect minigame.state >= -0.5", "expect minigame.state >= -0.5 does not hold: minigame.state is -1"},
        {"expect minigame.fruit1.x == 512.5001", "expect minigame.fruit1.x == 512.5001 does not hold: minigame.fruit1.x is 512.50"},
        {"expect modal.name == Level", "expect modal.name == Level does not hold: modal.name is \"Level Result\""},
        {"expect modal.name != Level Result", "expect modal.name != Level Result does not hold: modal.name is \"Level Result\""},
        {"expect player.money >= 10", "expect player.money >= 10 does not hold: player.money is \"hex:0a\", not a number"},
        // A key that only begins or ends like the field's is another field.
        {"expect minigame.scor == 0", "the state dump has no field minigame.scor"},
        {"expect minigame.fruit1 == 0", "the state dump has no field minigame.fruit1"},
        {"expect store.money >= 0", "the state dump has no field store.money (nor any of section \"store\")"},
        {"expect game.score == 0", "the state dump has no field game.score (nor any of section \"game\")"},
    };
    for (const auto& [line, unmet] : cases) {
        const PlayScript script = Parse(line);
        ASSERT_EQ(1u, script.commands.size()) << line;
        EXPECT_EQ(PlayCommand::kExpect, script.commands[0].kind) << line;
        EXPECT_EQ(unmet, UnmetExpectation(script.commands[0], dump)) << line;
    }
}

// A fresh start on SDL's offscreen display: the menu asks for the first player, whose dialog
// Cancel closes, then warns once that the display has no 1024 by 768 mode.
#define PLAY_TO_THE_MENU "until name\npress cancel\nuntil resolutionfail\npress ok\n"

// Each script runs the game until its bad line: the run fails there, at once or after the
// turns the line allows.
TEST(PlayRunnerTest, ScriptsTheGameCannotFollowFailAtTheirLine) {
    struct Case {
        const char* script;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {PLAY_TO_THE_MENU "until mainmenu\nuntil nosuchwindow 30\nhash never", "test.play:6: the top modal showed no window \"nosuchwindow\" in 30 turns"},
        {PLAY_TO_THE_MENU "until mainmenu\nframes 2\npress nosuchwindow", "test.play:7: the top modal has no window \"nosuchwindow\" to press"},
        {PLAY_TO_THE_MENU "until mainmenu\ntext nosuchwindow Sea  Bar", "test.play:6: the window \"nosuchwindow\" shows no text, not \"Sea  Bar\""},
        {PLAY_TO_THE_MENU "until mainmenu\nclick 1024 10", "test.play:6: the point 1024 10 lies outside the game's screen of 1024 by 768"},
        {PLAY_TO_THE_MENU "until mainmenu\nclick -1 10", "test.play:6: the point -1 10 lies outside"},
        // Neither a level nor a mini-game runs at the menu.
        {PLAY_TO_THE_MENU "until mainmenu\nbot 30\nhash never", "test.play:6: the bot's level was not over after 30 turns (no level runs)"},
        {PLAY_TO_THE_MENU "until mainmenu\ncatch 2 30\nhash never", "test.play:6: caught 0 of 2 goal fruits in 30 turns"},
        // The menu's quit button ends the game before the script does.
        {PLAY_TO_THE_MENU "until mainmenu\npress quit\nframes 300\nhash late", "test.play:7: the game ended after"},
    };
    for (const Case& c : cases) {
        const PlayOutcome outcome = Play(c.script);
        EXPECT_FALSE(outcome.passed) << c.script;
        EXPECT_EQ(0u, outcome.failure.rfind(c.failure, 0)) << c.script << " gave: " << outcome.failure;
        EXPECT_EQ("", outcome.state) << "no hash ran";
    }
}

TEST(PlayRunnerTest, PressingAHiddenWindowFailsAtItsLine) {
    // The menu's quit button hidden once the menu is up.
    const PlayOutcome outcome = Play(PLAY_TO_THE_MENU "until mainmenu\nframes 3\npress quit", [](int) {
        OC50::TWindowManager* manager = OC50::TPlatform::GetInstance()->GetWindowManager();
        if (OC50::TModalWindow* top = manager->GetTopModal())
            if (OC50::TWindow* quit = top->FindChild("quit", -1))
                quit->SetVisible(false);
    });
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ("test.play:7: the window \"quit\" is hidden or disabled", outcome.failure);
}

TEST(PlayRunnerTest, APlantedWarningFailsTheRunAtTheCommandThatRan) {
    const PlayOutcome outcome = Play(PLAY_TO_THE_MENU "until mainmenu\nframes 60\nhash menu", [](int turn) {
        if (turn == 40)
            OC50::WriteLog("Warning: planted by the test");
    });
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ("test.play:6: the log says \"Warning: planted by the test\"", outcome.failure);
    EXPECT_EQ("", outcome.state) << "the run stopped there";

    // The other watched lines alike, from any thread.
    for (const char* line : {"Texture asset not found: x (auto load set to 1)", "Lua Error: planted",
                             "Lua error: planted", "LUA ERROR planted", "ERROR: planted",
                             " ##### : Missing string for label 'planted'"}) {
        const PlayOutcome other = Play(PLAY_TO_THE_MENU "until mainmenu\nframes 60", [line](int turn) {
            if (turn == 40)
                std::thread([line] { OC50::WriteLog(line); }).join();
        });
        EXPECT_EQ("test.play:6: the log says \"" + std::string(line) + "\"", other.failure);
    }
}

// A watched line in the script's last turn, or while the game shuts down after it, fails the run
// as one in any other turn does.
TEST(PlayRunnerTest, AWatchedLineInTheLastTurnOrAtTheShutdownFailsTheRun) {
    const char* script = PLAY_TO_THE_MENU "until mainmenu\nframes 3";
    const PlayOutcome clean = Play(script);
    ASSERT_TRUE(clean.passed) << clean.failure;
    const PlayOutcome lastTurn = Play(script, [&clean](int turn) {
        if (turn == clean.turns)
            OC50::WriteLog("Warning: planted in the last turn");
    });
    EXPECT_FALSE(lastTurn.passed);
    EXPECT_EQ("test.play:6: the log says \"Warning: planted in the last turn\"", lastTurn.failure);
    EXPECT_EQ(clean.turns, lastTurn.turns) << "the script had ended";

    PlayOptions options;
    options.workFolder = QZ_STAGE_DIR;
    options.afterShutdown = [] { OC50::WriteLog("Lua error: planted at the shutdown"); };
    const PlayOutcome shutdown = RunPlayScript(Parse(script), options);
    EXPECT_FALSE(shutdown.passed);
    EXPECT_EQ("test.play:6: the log says \"Lua error: planted at the shutdown\" while the game shut down",
              shutdown.failure);
}

// The game's cheat mode is off until the script gives the developer code, and on from the turn
// it does, as the developer check decides.
TEST(PlayRunnerTest, CheatModeStartsAtTheCheatsLine) {
    std::vector<int> modes;
    const PlayOutcome outcome = Play(PLAY_TO_THE_MENU "until mainmenu\nframes 2\ncheats\nframes 2\n", [&modes](int) {
        modes.push_back(OC50::GetSettingBool("cheatmode") ? 1 : 0);
    });
    EXPECT_TRUE(outcome.passed) << outcome.failure;
    // The two turns of the first "frames", then the second's two and the turn that ends the run.
    ASSERT_GE(modes.size(), 5u);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1}), std::vector<int>(modes.end() - 5, modes.end()));
}

// Expect lines read the running game's dump: those that hold take no turn, and the first that
// does not stops the run at its line with the value the dump held.
TEST(PlayRunnerTest, AnExpectThatDoesNotHoldFailsAtItsLine) {
    const PlayOutcome holds = Play(PLAY_TO_THE_MENU "until mainmenu\nexpect game.part == 1\n"
                                                    "expect modal.name == _screen_\nexpect frame.turn > 1\nhash menu\n");
    ASSERT_TRUE(holds.passed) << holds.failure;
    EXPECT_EQ(0u, holds.state.rfind("hash menu ", 0)) << holds.state;

    const std::vector<std::pair<const char*, const char*>> cases = {
        {"expect game.part != 1", "test.play:7: expect game.part != 1 does not hold: game.part is 1"},
        {"expect modal.name == menu", "test.play:7: expect modal.name == menu does not hold: modal.name is \"_screen_\""},
        {"expect minigame.score >= 1", "test.play:7: the state dump has no field minigame.score (nor any of section \"minigame\")"},
    };
    for (const auto& [line, failure] : cases) {
        const PlayOutcome outcome = Play(PLAY_TO_THE_MENU "until mainmenu\nexpect game.part == 1\n" + std::string(line) +
                                         "\nhash never\n");
        EXPECT_FALSE(outcome.passed) << line;
        EXPECT_EQ(failure, outcome.failure) << line;
        EXPECT_EQ("", outcome.state) << "the run stopped there";
    }
}

// A named player's level 1 with its tutorial switched off, up to the bot's first turn.
#define PLAY_TO_LEVEL_1                                                                                       \
    "until name\ntype Bot\nframes 2\npress ok\nuntil resolutionfail\npress ok\nuntil play\npress play\n"      \
    "until btn_start\npress btn_start\nuntil btn_skip\npress btn_skip\nuntil start\npress play\nframes 40\n"   \
    "press tutorials_off\nframes 2\n"

// The bot plays level 1 to its end, past the goal, and the script goes on from there; a bound
// shorter than the level fails at the bot's line with the money so far.
TEST(PlayRunnerTest, TheBotPlaysTheLevelToItsEndOrFailsAtItsBound) {
    const PlayOutcome won = Play(PLAY_TO_LEVEL_1 "bot\nexpect tasks.earned >= 200\nuntil result 8000\n"
                                                 "expect player.level1_result >= 1\nhash result\n");
    ASSERT_TRUE(won.passed) << won.failure;
    EXPECT_EQ(0u, won.state.rfind("hash result ", 0)) << won.state;

    const PlayOutcome shortBound = Play(PLAY_TO_LEVEL_1 "bot 200\nhash never\n");
    EXPECT_FALSE(shortBound.passed);
    EXPECT_EQ(0u, shortBound.failure.rfind("test.play:18: the bot's level was not over after 200 turns (earned 0 of "
                                           "goal 200, ", 0))
        << shortBound.failure;
    EXPECT_EQ("", shortBound.state) << "the run stopped there";
}

// The meta map's cheat key M opens the first mini-game, tutorial on: its tutorial fruit, stopped
// under its hint, and then three goal fruits in flight are caught, which fills the glass of four.
TEST(PlayRunnerTest, CaughtGoalFruitsFillTheMiniGamesGlass) {
    const PlayOutcome outcome = Play(PLAY_TO_THE_MENU
                                     "until mainmenu\ncheats\npress play\nuntil btn_start\nkey M\nuntil play 2000\n"
                                     "press play\ncatch 1 2000\nuntil hint_button 2000\nframes 100\n"
                                     "expect minigame.count == 1\npress hint_button\ncatch 3\nframes 200\n"
                                     "expect minigame.glasses == 1\nexpect minigame.score == 1\n");
    EXPECT_TRUE(outcome.passed) << outcome.failure;
}

// A short run's state against reviewed files: the same text passes and leaves no file behind; a
// changed one, or none, fails naming the hash's line and writes the run's file.
TEST(PlayRunnerTest, AChangedOrMissingReviewedStateWritesTheRunsFileAndFails) {
    const PlayScript script = Parse(PLAY_TO_THE_MENU "until mainmenu\nhash menu\nframes 3\nhash later\n");
    PlayOptions options;
    options.workFolder = QZ_STAGE_DIR;
    const PlayOutcome outcome = RunPlayScript(script, options);
    ASSERT_TRUE(outcome.passed) << outcome.failure;
    EXPECT_EQ(0u, outcome.state.rfind("hash menu ", 0)) << outcome.state;
    EXPECT_NE(std::string::npos, outcome.state.find("\nframe: turn=")) << outcome.state;
    EXPECT_NE(std::string::npos, outcome.state.find("\nhash later ")) << outcome.state;

    qztest::TempDir folder("qzplaystate");
    const std::string scriptPath = folder.File("short.play");
    const std::string output = folder.File("out");
    const std::string actual = output + "/short.state";

    EXPECT_EQ("test.play:6: no reviewed short.state beside the script; the run's is " + actual,
              CompareWithReviewed(scriptPath, script, outcome.state, output));
    EXPECT_EQ(outcome.state, qztest::ReadFile(actual));

    qztest::WriteFile(folder.File("short.state"), outcome.state);
    EXPECT_EQ("", CompareWithReviewed(scriptPath, script, outcome.state, output));
    EXPECT_FALSE(fs::exists(actual)) << "an old file of a failed run goes";

    // One changed line of the second dump.
    std::string changed = outcome.state;
    const size_t later = changed.find("hash later");
    const size_t turn = changed.find("frame: turn=", later);
    changed.replace(turn, 12, "frame: tick=");
    qztest::WriteFile(folder.File("short.state"), changed);
    const std::string message = CompareWithReviewed(scriptPath, script, outcome.state, output);
    EXPECT_EQ(0u, message.rfind("test.play:8: short.state differs at its line ", 0)) << message;
    EXPECT_NE(std::string::npos, message.find("reviewed \"frame: tick=")) << message;
    EXPECT_EQ(outcome.state, qztest::ReadFile(actual));
}

}  // namespace
