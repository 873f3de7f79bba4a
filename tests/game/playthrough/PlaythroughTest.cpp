// The game played headless from the scripts of this folder: each "<name>.play" is a test that
// must end in its reviewed "<name>.state". A script played twice, and played from the staged
// tree packed into one container, ends in the same state.
#include "game/playthrough/PlayRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qzplay;
namespace fs = std::filesystem;

std::vector<std::string> ScriptNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(QZ_PLAYTHROUGH_DIR, error))
        if (entry.path().extension() == ".play")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

PlayScript Load(const std::string& name) {
    PlayScript script;
    std::string error;
    const std::string path = std::string(QZ_PLAYTHROUGH_DIR) + "/" + name + ".play";
    const std::string text = qztest::ReadFile(path);
    EXPECT_FALSE(text.empty()) << path;
    EXPECT_TRUE(ParsePlayScript(name + ".play", text, &script, &error)) << error;
    return script;
}

PlayOutcome Play(const PlayScript& script, const std::string& workFolder = QZ_STAGE_DIR) {
    PlayOptions options;
    options.workFolder = workFolder;
    PlayOutcome outcome = RunPlayScript(script, options);
    EXPECT_TRUE(outcome.passed) << outcome.failure;
    return outcome;
}

class PlaythroughScript : public testing::TestWithParam<std::string> {};

TEST_P(PlaythroughScript, EndsInItsReviewedState) {
    const PlayScript script = Load(GetParam());
    const PlayOutcome outcome = Play(script);
    const std::string path = std::string(QZ_PLAYTHROUGH_DIR) + "/" + GetParam() + ".play";
    EXPECT_EQ("", CompareWithReviewed(path, script, outcome.state, QZ_PLAYTHROUGH_OUT));
}

INSTANTIATE_TEST_SUITE_P(Scripts, PlaythroughScript, testing::ValuesIn(ScriptNames()),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

TEST(PlaythroughRepeat, TwoRunsAndARunFromThePackedTreeEndInOneState) {
    const PlayScript script = Load("fail");
    const PlayOutcome first = Play(script);
    const PlayOutcome second = Play(script);
    EXPECT_EQ(first.state, second.state);

    // The container and, loose beside it, only the settings file, which the engine reads from the
    // disk ("::assets/settings.xml") before its file system starts.
    qztest::TempDir packed("qzplaypack");
    fs::create_directories(packed.File("assets"));
    const std::string command = std::string(QZ_QZPACK_EXE) + " pack '" + QZ_STAGE_DIR + "/assets' '" +
                                packed.File("assets/sample.qzp") + "' > /dev/null";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    fs::copy_file(std::string(QZ_STAGE_DIR) + "/assets/settings.xml", packed.File("assets/settings.xml"));
    const PlayOutcome fromPack = Play(script, packed.Path());
    EXPECT_EQ(first.state, fromPack.state);
    EXPECT_FALSE(first.state.empty());
}

}  // namespace
