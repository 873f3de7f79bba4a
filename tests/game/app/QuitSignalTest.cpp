// SIGTERM sent by another process to the running game, in a child process of this one: a game
// whose frame is stuck in a native wait still ends within seconds, and one whose loop runs ends
// as a quit does; the preference file is the same as before the signal either way.
#include "game/GameRun.h"
#include "game/core/player/TPlayerSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qzgametest;

class QuitSignalTest : public GameRun {
protected:
    // Starts the game in a child that, once the menu is up, makes a player (committed at once),
    // writes its preference dump to the pipe, then waits in its frame (natively, for good, when
    // stuck); sends SIGTERM and answers the child's wait status once it has ended (the batch
    // runner's limit on the test ends one that never does, and the child with it).
    int RunAndSignal(bool stuck, const char* player, std::string* dumpBefore) {
        int ready[2];
        if (pipe(ready) != 0) return -2;
        const pid_t test = getpid();
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != test)
                std::_Exit(125);
            close(ready[0]);
            Probe probe;
            probe.steps.push_back([] { return TopModalChild("quit") != nullptr; });
            probe.steps.push_back([&] {
                TPlayerSettings::GetInstance()->CreateNewUser(player);
                const std::string dump = DumpPrefs();
                (void)!write(ready[1], dump.c_str(), dump.size() + 1);
                while (stuck) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return true;
            });
            // The running game waits here until the signal ends it.
            probe.steps.push_back([] { return false; });
            std::_Exit(Run(probe));
        }
        close(ready[1]);
        dumpBefore->clear();
        char byte = 0;
        bool started = false;
        while (read(ready[0], &byte, 1) == 1) {
            if (byte == '\0') {
                started = true;
                break;
            }
            dumpBefore->push_back(byte);
        }
        close(ready[0]);
        if (started) kill(child, SIGTERM);
        int status = 0;
        while (waitpid(child, &status, 0) != child)
            if (errno != EINTR)
                return -1;
        return started ? status : -3;
    }
};

TEST_F(QuitSignalTest, SigtermEndsTheGameStuckOrRunningWithThePreferencesKept) {
    std::string before;
    const int stuck = RunAndSignal(true, "Ann", &before);
    ASSERT_GE(stuck, 0) << "-1: no wait status; -3: the game did not start";
    EXPECT_TRUE(WIFSIGNALED(stuck) && WTERMSIG(stuck) == SIGTERM) << stuck;
    EXPECT_NE(before.find("=Ann"), std::string::npos) << before;
    EXPECT_EQ(DumpPrefs(), before);

    const int running = RunAndSignal(false, "Bob", &before);
    ASSERT_GE(running, 0) << "-1: no wait status; -3: the game did not start";
    ASSERT_TRUE(WIFEXITED(running)) << running;
    EXPECT_EQ(WEXITSTATUS(running), 0);
    EXPECT_NE(Log().find("Signal 15: the game ends"), std::string::npos) << Log();
    EXPECT_EQ(DumpPrefs(), before);
}

} // namespace
