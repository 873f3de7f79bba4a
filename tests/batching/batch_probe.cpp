// Tests that end their process in each way a batch must survive, each suite with a failing test
// after the one that ends it. Never registered as tests of its own: batches_self_test.cmake runs
// it through the batch runner and reads what the runner says.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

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

// Runs until the batch's time is up (the self-test gives it a few seconds).
TEST(Hangs, ASleeps) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
TEST(Hangs, BFailsAfterIt) { FAIL() << "the failure after a hang"; }

// The suite's set-up ends the process before any of its tests starts.
class EndsBeforeItsTests : public testing::Test {
protected:
    static void SetUpTestSuite() { std::exit(0); }
};
TEST_F(EndsBeforeItsTests, ANeverRuns) {}
TEST_F(EndsBeforeItsTests, BNeverRuns) {}

} // namespace
