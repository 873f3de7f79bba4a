// The bot (game/LevelBot.h) plays sample levels through the running game as a prompt player
// would, 100 ms a frame. The level's money at its end must reach the goal, and the expert value must be
// within reach: the bot, which looks no further than each guest's next order, earns at least
// kExpertReach of it. Each level's result and margins go to the test's output.
//
// ./check plays levels 1, 21 and 41 (each world's first level) and 60 (the last and busiest).
// QZ_BOT_LEVELS names others: "all", or numbers and ranges ("5,20-22").
#include "game/LevelBot.h"
#include "game/world/ClockedLevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

// The share of the expert value the bot must earn at least.
constexpr double kExpertReach = 0.9;

std::vector<int> BotLevels() {
    const char* text = std::getenv("QZ_BOT_LEVELS");
    if (!text || !*text)
        return {1, 21, 41, 60};
    std::vector<int> levels;
    if (std::string(text) == "all") {
        for (int level = 1; level <= 60; ++level)
            levels.push_back(level);
        return levels;
    }
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const size_t dash = part.find('-');
        const int first = std::atoi(part.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
        for (int level = std::max(first, 1); level <= std::min(last, 60); ++level)
            levels.push_back(level);
    }
    return levels;
}

class LevelBotTest : public ClockedLevelRun, public testing::WithParamInterface<int> {};

TEST_P(LevelBotTest, PromptPlayReachesTheGoalAndNearlyTheExpertValue) {
    const int level = GetParam();
    LevelResult result;
    result.level = level;
    LevelBot bot(result, {[](int x, int y) { SendClick(x, y); }, [](int x, int y) { SendMouseMove(x, y); }});
    Probe probe;
    // The level's clock with the grace, in frames of 100 ms, and the way in.
    probe.maxFrames = 20000;
    // The game's random numbers seeded at the menu and again when the level's clock starts, so
    // that a level plays the same in every run (the frames before run on the real clock).
    const auto seed = [level] { TGlobals::GetInstance()->GetRandom().Seed(uint32_t(level)); };
    StartClockedLevel(probe, level, seed);
    probe.steps.push_back([seed] {
        seed();
        return true;
    });
    AddUntil(probe, [&bot] { return bot.Frame(0.1); });
    EXPECT_EQ(0, Run(probe));
    ASSERT_TRUE(result.ended) << "level " << level << " did not end";
    const double goalMargin = result.goal > 0 ? 100.0 * (result.earned - result.goal) / result.goal : 0;
    const double expertMargin = result.expert > 0 ? 100.0 * (result.earned - result.expert) / result.expert : 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "level %d: earned %d in %.0f s, %d of %d guests served, %d clicks; goal %d (%+.0f %%), expert %d "
                  "(%+.0f %%)",
                  level, result.earned, result.seconds, result.served, result.guests, result.clicks, result.goal,
                  goalMargin, result.expert, expertMargin);
    std::printf("%s\n", line);
    RecordProperty("result", line);
    EXPECT_GE(result.earned, result.goal) << line;
    EXPECT_GE(result.earned, kExpertReach * result.expert) << line;
    for (const std::string& problem : LogProblemsNaming(Log(), {"Warning", "not found", "ERROR"}))
        ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelBotTest, testing::ValuesIn(BotLevels()),
                         [](const testing::TestParamInfo<int>& param) { return "level" + std::to_string(param.param); });

} // namespace
