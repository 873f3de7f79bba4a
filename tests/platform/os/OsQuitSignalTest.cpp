// The quit signals' watchdog, in forked children: a program whose loop takes the signal ends
// its own way however long its end takes; one whose loop never answers is ended by the signal
// once the grace has passed.
#include "platform/os/os_quit_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kGraceMs = 100;

// The child's wait status: it installs the signals and is sent SIGTERM. One that takes it spends
// five graces (the time a watchdog that fired anyway would take) before it ends with 7; one that
// never takes it waits until the watchdog ends it.
int RunChild(bool takes) {
    const pid_t child = fork();
    if (child == 0) {
        qzos::InstallQuitSignals(kGraceMs);
        kill(getpid(), SIGTERM);
        if (!takes)
            for (;;)
                pause();
        // As the main loop polls it.
        while (qzos::TakeQuitSignal() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * kGraceMs));
        qzos::RemoveQuitSignals();
        std::_Exit(7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(OsQuitSignalTest, TheWatchdogFiresOnlyWhenTheLoopNeverTakesTheSignal) {
    const int taken = RunChild(true);
    ASSERT_TRUE(WIFEXITED(taken)) << "a slow end after the loop took the signal is not cut: " << taken;
    EXPECT_EQ(WEXITSTATUS(taken), 7);

    const int ignored = RunChild(false);
    EXPECT_TRUE(WIFSIGNALED(ignored) && WTERMSIG(ignored) == SIGTERM) << ignored;
}

} // namespace
