// The bot (game/LevelBot.h) plays sample levels through the running game as a prompt player
// would, 100 ms a frame, each on several draws of the game's random numbers (seeds). On every
// seed the level's money at its end reaches the goal and the expert value, and with room: the goal
// asks no more than kGoalOfWorst of the worst seed's money. The expert value takes that play: the
// bot's worst money lies between the expert value and kMostOverExpert of it. Each seed's result,
// the worst and the middle go to the test's output.
//
// Those seeds set each level's expert value (tools/levelgen/bot.txt), so the band holds on them by
// construction: each level also plays seeds calibration never uses and must meet the goal and
// come within reach of the expert value (kReachOfExpert of it) there too.
//
// ./check plays levels 1, 21 and 41 (each world's first level) and 60 (the last and busiest) on
// two seeds and the first unseen one. QZ_BOT_LEVELS names others, on every calibration seed and
// both unseen ones: "all", or numbers and ranges ("5,20-22").
// QZ_BOT_RECORD names a file each seed's money is added to ("<level> <seed> <money>"), which
// tools/levelgen reads for the goal and the expert value.
#include "game/LevelBot.h"
#include "game/world/ClockedLevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

// The most the bot's worst money may lie over the expert value; the most of it the goal may ask.
constexpr double kMostOverExpert = 1.25;
constexpr double kGoalOfWorst = 0.75;
// Seeds a level plays on: ./check's levels two, the others all that calibration plays (as many as
// levelgen asks at least). A level's seeds are its number and that plus a multiple of kSeedStep,
// as levelgen's record has them.
constexpr int kCheckSeeds = 2;
constexpr int kSeeds = 5;
constexpr uint32_t kSeedStep = 1000;
// The share of the expert value a prompt player reaches on any seed, and seeds no calibration
// plays (none is a level's number plus a multiple of kSeedStep); ./check plays the first.
constexpr double kReachOfExpert = 0.9;
constexpr uint32_t kUnseenSeeds[] = {7919, 104729};
constexpr int kLevels = 60;

bool NamedLevels() {
    const char* text = std::getenv("QZ_BOT_LEVELS");
    return text && *text;
}

int SeedCount() { return NamedLevels() ? kSeeds : kCheckSeeds; }

std::vector<int> BotLevels() {
    const char* text = std::getenv("QZ_BOT_LEVELS");
    if (!text || !*text)
        return {1, 21, 41, 60};
    std::vector<int> levels;
    if (std::string(text) == "all") {
        for (int level = 1; level <= kLevels; ++level)
            levels.push_back(level);
        return levels;
    }
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const size_t dash = part.find('-');
        const int first = std::atoi(part.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
        for (int level = std::max(first, 1); level <= std::min(last, kLevels); ++level)
            levels.push_back(level);
    }
    return levels;
}

class LevelBotTest : public ClockedLevelRun, public testing::WithParamInterface<int> {
protected:
    // One play of the level on the seed, from a new player's empty data folder: the game's random
    // numbers seeded at the menu and again when the level's clock starts, so that a seed plays the
    // same in every run (the frames before run on the real clock).
    LevelResult PlayOnce(int level, uint32_t seed) {
        std::filesystem::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/7tides");
        LevelResult result;
        result.level = level;
        LevelBot bot(result, {[](int x, int y) { SendClick(x, y); }, [](int x, int y) { SendMouseMove(x, y); }});
        Probe probe;
        const auto seedGame = [seed] { TGlobals::GetInstance()->GetRandom().Seed(seed); };
        StartClockedLevel(probe, level, seedGame);
        probe.steps.push_back([seedGame] {
            seedGame();
            return true;
        });
        AddUntil(probe, [&bot] { return bot.Frame(0.1); });
        EXPECT_EQ(0, Run(probe));
        return result;
    }
};

TEST_P(LevelBotTest, PromptPlayPassesEverySeedAndTakesTheExpertValue) {
    const int level = GetParam();
    std::vector<int> earned;
    int goal = 0, expert = 0;
    const char* record = std::getenv("QZ_BOT_RECORD");
    for (int s = 0; s < SeedCount(); ++s) {
        const uint32_t seed = uint32_t(level) + uint32_t(s) * kSeedStep;
        const LevelResult result = PlayOnce(level, seed);
        ASSERT_TRUE(result.ended) << "level " << level << " did not end on seed " << seed;
        goal = result.goal;
        expert = result.expert;
        earned.push_back(result.earned);
        char line[256];
        std::snprintf(line, sizeof line,
                      "level %d seed %u: earned %d in %.0f s, %d of %d guests served, %d clicks; goal %d (%+.0f %%), "
                      "expert %d (%+.0f %%)",
                      level, seed, result.earned, result.seconds, result.served, result.guests, result.clicks,
                      result.goal, result.goal > 0 ? 100.0 * (result.earned - result.goal) / result.goal : 0.0,
                      result.expert, result.expert > 0 ? 100.0 * (result.earned - result.expert) / result.expert : 0.0);
        std::printf("%s\n", line);
        EXPECT_GE(result.earned, result.goal) << line;
        EXPECT_GE(result.earned, result.expert) << line;
        if (record && *record) {
            if (FILE* file = std::fopen(record, "a")) {
                std::fprintf(file, "%d %u %d\n", level, seed, result.earned);
                std::fclose(file);
            }
        }
        for (const std::string& problem : LogProblemsNaming(Log(), {"Warning", "not found", "ERROR"}))
            ADD_FAILURE() << problem;
    }
    std::sort(earned.begin(), earned.end());
    const size_t n = earned.size();
    const double middle = n % 2 ? earned[n / 2] : (earned[n / 2 - 1] + earned[n / 2]) / 2.0;
    char line[256];
    std::snprintf(line, sizeof line, "level %d on %zu seeds: worst %d, middle %.0f; goal %d (%.0f %% of the worst), "
                  "expert %d (the worst %.0f %% of it)",
                  level, n, earned.front(), middle, goal, earned.front() > 0 ? 100.0 * goal / earned.front() : 0.0,
                  expert, expert > 0 ? 100.0 * earned.front() / expert : 0.0);
    std::printf("%s\n", line);
    RecordProperty("result", line);
    EXPECT_LE(goal, kGoalOfWorst * earned.front()) << line;
    // The worst of a few seeds may lie above the worst of all that set the value.
    if (n == size_t(kSeeds))
        EXPECT_LE(earned.front(), kMostOverExpert * expert) << line;
}

// The bounds on seeds that set no expert value: each is none of calibration's, and there the bot
// meets the goal and comes within reach of the expert value.
TEST_P(LevelBotTest, AnUnseenSeedMeetsTheGoalAndComesWithinReachOfTheExpertValue) {
    const int level = GetParam();
    const size_t unseen = NamedLevels() ? std::size(kUnseenSeeds) : 1;
    std::string lines;
    for (size_t u = 0; u < unseen; ++u) {
        const uint32_t seed = kUnseenSeeds[u];
        for (int calibrated = 1; calibrated <= kLevels; ++calibrated)
            for (int s = 0; s < kSeeds; ++s)
                ASSERT_NE(seed, uint32_t(calibrated) + uint32_t(s) * kSeedStep) << "calibration plays the seed";
        const LevelResult result = PlayOnce(level, seed);
        ASSERT_TRUE(result.ended) << "level " << level << " did not end on seed " << seed;
        char line[256];
        std::snprintf(line, sizeof line, "level %d on the unseen seed %u: earned %d; goal %d, expert %d (%.0f %% of it)",
                      level, seed, result.earned, result.goal, result.expert,
                      result.expert > 0 ? 100.0 * result.earned / result.expert : 0.0);
        std::printf("%s\n", line);
        lines += (lines.empty() ? "" : "; ") + std::string(line);
        EXPECT_GE(result.earned, result.goal) << line;
        EXPECT_GE(result.earned, kReachOfExpert * result.expert) << line;
        for (const std::string& problem : LogProblemsNaming(Log(), {"Warning", "not found", "ERROR"}))
            ADD_FAILURE() << problem;
    }
    RecordProperty("unseen", lines);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelBotTest, testing::ValuesIn(BotLevels()),
                         [](const testing::TestParamInfo<int>& param) { return "level" + std::to_string(param.param); });

} // namespace
