// The game's own program on an X server that goes away while it runs: it ends with its log line
// and exit code, rather than spinning for ever in its exit handlers on the dead connection.
#include "platform/window/window_display.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to `limit` for the child to end; its wait status, or -1 while it still runs.
int WaitFor(pid_t child, std::chrono::seconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

TEST(DisplayLost, TheGameEndsWithItsLogLineWhenItsXServerGoesAway) {
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    qztest::TempDir data;
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string display;
    pollfd wait{ready[0], POLLIN, 0};
    for (char c = 0; poll(&wait, 1, 20000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n';) display += c;
    close(ready[0]);
    if (display.empty()) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "Xvfb did not start";
    }

    const std::string stage = QZ_STAGE_DIR, game = QZ_GAME_EXE;
    const pid_t player = fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
        if (chdir(stage.c_str()) != 0) _exit(126);
        setenv("DISPLAY", (":" + display).c_str(), 1);
        setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", data.Path().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_VIDEODRIVER");
        execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the game has drawn its frames for a while, the server goes.
    const std::string log = data.Path() + "/7tides/mn_lagoon_fever/logfile.txt";
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (ReadText(log).find(": mn_lagoon_fever, version ") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(3s);
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);

    const int status = WaitFor(player, 30s);
    if (status == -1) {
        kill(player, SIGKILL);
        waitpid(player, nullptr, 0);
    }
    ASSERT_NE(-1, status) << "the game still ran 30 s after its X server went away\n" << ReadText(log);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(qzwin::kDisplayLostExitCode, WEXITSTATUS(status));
    const std::string text = ReadText(log);
    const std::string line = "ERROR: The connection to the display was lost: the program ends.";
    ASSERT_NE(std::string::npos, text.find(line)) << text;
    EXPECT_EQ(std::string::npos, text.find(line, text.find(line) + 1)) << "said once";
}

}  // namespace
