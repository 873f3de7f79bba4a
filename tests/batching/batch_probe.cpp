// Tests that end their process in each way a batch must survive, each suite with a failing test
// after the one that ends it, and tests that leave something in the temp folder or must not. Never
// registered as tests of its own: batches_self_test.cmake runs it through the batch runner and
// reads what the runner says.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(EndsTheProcess, AWithStatusZero) { std::exit(0); }
TEST(EndsTheProcess, BFailsAfterIt) { FAIL() << "the failure after an exit(0)"; }

TEST(Crashes, AByASignal) { std::raise(SIGSEGV); }
TEST(Crashes, BFailsAfterIt) { FAIL() << "the failure after a crash"; }

TEST(Skips, ASkips) { GTEST_SKIP() << "nothing to test here"; }
TEST(Skips, BFailsAfterIt) { FAIL() << "the failure after a skip"; }

TEST(PassesAndSkips, APasses) { SUCCEED(); }
TEST(PassesAndSkips, BSkips) { GTEST_SKIP() << "nothing to test here"; }

TEST(AllSkip, ASkips) { GTEST_SKIP() << "nothing to test here"; }
TEST(AllSkip, BSkips) { GTEST_SKIP() << "nothing to test here"; }

// Waits for ever on a program of its own that never ends and holds the output open, as a test
// waiting on a stuck test game would: the limit a test has ends both (the self-test makes it a few
// seconds), or else the batch's time.
TEST(Hangs, AWaitsForEver) {
    const pid_t child = fork();
    if (child == 0)
        for (;;) pause();
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
}
TEST(Hangs, BFailsAfterIt) { FAIL() << "the failure after a hang"; }
TEST(Hangs, CPassesAfterIt) { SUCCEED(); }

// The same with every signal a program may block blocked (the alarm, Ctrl-C's, a terminal's end)
// and a child that leaves the process group and its parent's session: only a watcher outside both
// can end them. Each notes its process id in QZ_PROBE_PIDS, where the self-test looks that they
// went.
TEST(HangsDeaf, AWaitsForEverWithItsSignalsBlocked) {
    sigset_t all;
    sigfillset(&all);
    ASSERT_EQ(0, sigprocmask(SIG_BLOCK, &all, nullptr));
    const char* pids = std::getenv("QZ_PROBE_PIDS");
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (pids) std::ofstream(pids, std::ios::app) << getpid() << "\n";
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    if (pids) std::ofstream(pids, std::ios::app) << getpid() << "\n";
    waitpid(child, nullptr, 0);
}
TEST(HangsDeaf, BFailsAfterIt) { FAIL() << "the failure after a deaf hang"; }
TEST(HangsDeaf, CPassesAfterIt) { SUCCEED(); }

// A folder made in the temp folder and left there, the way a test home whose removal was missed
// would be.
TEST(LeavesAFolder, AMakesOne) {
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::temp_directory_path() / "qzprobe-left"));
}
TEST(LeavesAFolder, BPasses) { SUCCEED(); }

// A "threadsafe" death test runs the program anew for its statement, which ends that process
// there: the run leaves nothing behind, neither a home nor what its fixture made.
class DeathTestChild : public testing::Test {
protected:
    qztest::TempDir mDir{"qzprobe"};
};
TEST_F(DeathTestChild, LeavesNothingBehind) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(0), testing::ExitedWithCode(0), "");
}

// The suite's set-up ends the process before any of its tests starts.
class EndsBeforeItsTests : public testing::Test {
protected:
    static void SetUpTestSuite() { std::exit(0); }
};
TEST_F(EndsBeforeItsTests, ANeverRuns) {}
TEST_F(EndsBeforeItsTests, BNeverRuns) {}

} // namespace
