// The shipped mini-game road played over a hint file whose goal hint is misspelt (`<hin02>`): the
// file's one line, once, as the file is read (the goal hint it lacks, with the names it holds, the
// misspelt one left out), and the road as the script plays it, less its steps that wait for the
// goal hint: the tutorial fruit caught, the fruits free and the clock running as the goal hint's
// step passes without a bubble, the goal fruits caught, a glass paid and the finish panel.
#include "game/playthrough/PlayRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qzplay;
namespace fs = std::filesystem;

constexpr const char* kHintFile = "config/hints/minigame.xml";
// Turns from the tutorial fruit's catch to the goal hint's OK on the shipped road.
constexpr int kGoalHintTurns = 100;

// The staged tree linked into `work`/assets, with `relative` a file of its own holding `text`.
void LinkTreeWith(const std::string& work, const std::string& relative, const std::string& text) {
    const fs::path staged = fs::path(QZ_STAGE_DIR) / "assets";
    fs::path folder = fs::path(work) / "assets";
    fs::path from = staged;
    fs::create_directories(folder);
    const fs::path path = relative;
    for (auto part = path.begin(); part != path.end(); ++part) {
        for (const fs::directory_entry& entry : fs::directory_iterator(from))
            if (entry.path().filename() != *part)
                fs::create_symlink(entry.path(), folder / entry.path().filename());
        from /= *part;
        folder /= *part;
        if (std::next(part) != path.end())
            fs::create_directory(folder);
    }
    ASSERT_TRUE(qztest::WriteFile(folder.string(), text));
}

TEST(HintNamesRoadTest, AMisspeltGoalHintIsNamedAndTheMiniGameRoadStillEndsWithAGlassPaid) {
    const std::string staged = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + kHintFile);
    std::string damaged = staged;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<hint02 ", "<hin02 "}, {"</hint02>", "</hin02>"}}) {
        const size_t at = damaged.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        damaged.replace(at, from.size(), to);
    }
    qztest::TempDir work("qzhintroad");
    LinkTreeWith(work.Path(), kHintFile, damaged);

    PlayScript script;
    std::string error;
    const std::string text = qztest::ReadFile(std::string(QZ_PLAYTHROUGH_DIR) + "/minigame.play");
    ASSERT_TRUE(ParsePlayScript("minigame.play", text, &script, &error)) << error;
    // The steps of the goal hint: its name expected and its OK pressed are left out; the wait for
    // its OK becomes as many turns as the shipped road waits there (the caught fruit flies into
    // the glass meanwhile).
    const auto ofTheGoalHint = [](const PlayCommand& command) {
        return (command.kind == PlayCommand::kExpect && command.shown == "hint02") ||
               (command.kind == PlayCommand::kPress && command.text == "hint_button");
    };
    const size_t before = script.commands.size();
    script.commands.erase(std::remove_if(script.commands.begin(), script.commands.end(), ofTheGoalHint),
                          script.commands.end());
    ASSERT_EQ(before - 2, script.commands.size());
    const auto wait = std::find_if(script.commands.begin(), script.commands.end(), [](const PlayCommand& command) {
        return command.kind == PlayCommand::kUntil && command.text == "hint_button";
    });
    ASSERT_NE(script.commands.end(), wait);
    wait->kind = PlayCommand::kFrames;
    wait->count = kGoalHintTurns;

    PlayOptions options;
    options.workFolder = work.Path();
    const std::vector<std::string> lines = {
        "Warning: config/hints/minigame.xml: root <root>: holds no <hint02>, a hint its tutorial plays (it holds "
        "<hint01>, <hin02>; <hin02> is left out); the tutorial goes on without it",
    };
    options.expectedLines = lines;
    const PlayOutcome outcome = RunPlayScript(script, options);
    // Among the script's own expectations: three fruits in the glass, a glass paid, the finish
    // panel's Next, the level's score stored and the piasters paid.
    EXPECT_TRUE(outcome.passed) << outcome.failure;
    for (const std::string& line : lines) {
        const auto seen = outcome.expectedSeen.find(line);
        EXPECT_EQ(1, seen == outcome.expectedSeen.end() ? 0 : seen->second) << line;
    }
}

}  // namespace
