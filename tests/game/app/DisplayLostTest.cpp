// The game's own program where there is no display, and on an X server that goes away at any
// moment of its run: either way it ends with its one log line and its exit code, rather than
// running unseen for ever, faulting inside the GL driver or spinning in its exit handlers on the
// dead connection.
#include "platform/window/window_display.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Named: the suite compiles as one unit with its neighbours.
namespace displaytest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kLostLine = "ERROR: The connection to the display was lost: the program ends.";
const std::string kNoDisplayLine = "ERROR: No display: ";
const std::string kWhatToDo =
    "Set DISPLAY to a running X server's display, or start the game under xvfb-run -a -s '-screen 0 1024x768x24' as "
    "the README says.";

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Waits for the child to end; its wait status. A child that never ends is the batch runner's to
// name: its limit on the test ends the test, and the child with it (StartGame).
int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) != child)
        if (errno != EINTR) return -1;
    return status;
}

// A child of the test dies with it, however the test ends.
void DieWithTheTest(pid_t test) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != test) _exit(125);
}

// The game's data folders: the test's home, which the program inherits (tests/support/test_main.cpp).
std::string GameFolder() { return std::string(std::getenv("XDG_DATA_HOME")) + "/7tides/mn_lagoon_fever"; }
std::string SharedGameFolder() {
    return std::string(std::getenv("QZ_TEST_SHARED_DATA_ROOT")) + "/7tides/mn_lagoon_fever";
}
std::string LogPath() { return GameFolder() + "/logfile.txt"; }

// Starts the game's own program in the staged tree on the display given (none: no DISPLAY at
// all), with no video driver asked for; its stderr goes to the file.
pid_t StartGame(const char* display, const std::string& errors) {
    const std::string stage = QZ_STAGE_DIR, game = QZ_GAME_EXE;
    // The system libraries SDL loads for X (a display refused included) leak on their own.
    const std::string leaks = "suppressions=" + fs::absolute(std::string(QZ_X11_LSAN_SUPPRESSIONS)).string();
    const pid_t test = getpid();
    const pid_t player = fork();
    if (player != 0) return player;
    DieWithTheTest(test);
    if (chdir(stage.c_str()) != 0) _exit(126);
    if (display)
        setenv("DISPLAY", display, 1);
    else
        unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LSAN_OPTIONS", leaks.c_str(), 1);
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 2);
    execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// A local X display number nothing uses: no socket file and no abstract socket of that name.
// With `listener`, a socket there that takes connections and never answers them.
int FreeDisplay(int* listener) {
    for (int number = 700 + getpid() % 200; number < 2000; ++number) {
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        if (fs::exists(name)) continue;
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(name.begin(), name.end(), address.sun_path + 1);  // abstract: a leading 0 byte
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            close(fd);
            continue;
        }
        if (listener && listen(fd, 8) == 0) {
            *listener = fd;
        } else {
            close(fd);
        }
        return number;
    }
    return -1;
}

struct NoDisplayCase {
    const char* name;
    enum { Unset, NoServer, SilentServer } display;
    const char* why;  // what the line says of it
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, TheGameSaysWhatToDoAndEndsBeforeAnyOtherWork) {
    const NoDisplayCase& c = GetParam();
    qztest::TempDir scratch("nodisplay");
    int listener = -1;
    std::string display;
    if (c.display != NoDisplayCase::Unset) {
        const int number = FreeDisplay(c.display == NoDisplayCase::SilentServer ? &listener : nullptr);
        ASSERT_GE(number, 0);
        display = ":" + std::to_string(number);
    }
    const std::string errors = scratch.File("stderr.txt");
    const pid_t player = StartGame(c.display == NoDisplayCase::Unset ? nullptr : display.c_str(), errors);
    ASSERT_GT(player, 0);
    // It ends, however slowly: the silent server is given the game's own ten seconds.
    const int status = WaitFor(player);
    if (listener >= 0) close(listener);
    ASSERT_NE(-1, status) << c.name;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(qzwin::kNoDisplayExitCode, WEXITSTATUS(status));

    const std::string said = ReadText(errors);
    const std::string why = std::string(c.why) + (display.empty() ? "" : "\"" + display + "\"");
    EXPECT_EQ(1u, CountOf(said, kNoDisplayLine)) << said;
    EXPECT_NE(std::string::npos, said.find(kNoDisplayLine + why)) << said;
    EXPECT_NE(std::string::npos, said.find(kWhatToDo)) << said;
    const std::string log = ReadText(LogPath());
    EXPECT_EQ(1u, CountOf(log, kNoDisplayLine)) << log;
    EXPECT_NE(std::string::npos, log.find(kNoDisplayLine + why)) << log;
    EXPECT_NE(std::string::npos, log.find(kWhatToDo)) << log;
    // Nothing else was done: no profile, no shared folder, not even the version line.
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(GameFolder()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"logfile.txt"}, files);
    EXPECT_FALSE(fs::exists(SharedGameFolder()));
    EXPECT_EQ(std::string::npos, log.find(", version ")) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    testing::Values(NoDisplayCase{"no DISPLAY", NoDisplayCase::Unset, "DISPLAY is not set"},
                    NoDisplayCase{"a display no server answers", NoDisplayCase::NoServer,
                                  "no X server could be opened at DISPLAY "},
                    NoDisplayCase{"a server that takes the connection and says nothing",
                                  NoDisplayCase::SilentServer, "the X server at DISPLAY "}),
    [](const testing::TestParamInfo<NoDisplayCase>& row) {
        switch (row.param.display) {
        case NoDisplayCase::Unset: return std::string("Unset");
        case NoDisplayCase::NoServer: return std::string("NoServer");
        default: return std::string("SilentServer");
        }
    });

// An Xvfb of the test's own, told to say its display number when it is ready.
class XServer {
public:
    XServer() {
        if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) return;
        int ready[2];
        if (pipe(ready) != 0) return;
        const pid_t test = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            DieWithTheTest(test);
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        for (char c = 0; poll(&wait, 1, -1) > 0 && read(ready[0], &c, 1) == 1 && c != '\n';) number_ += c;
        close(ready[0]);
    }
    ~XServer() { Kill(); }
    bool Ready() const { return pid_ > 0 && !number_.empty(); }
    std::string Display() const { return ":" + number_; }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// Where in the game's run the server goes: when the game logs a line, or when it maps a library
// of the GL stack (what it maps while its window and GL context are made), with the game held
// meanwhile or not.
struct LostCase {
    const char* name;
    bool mapped;                     // the moment is a library mapped, not a log line
    std::vector<const char*> marks;  // any of these marks the moment
    bool stopped;                    // the game is held while the server goes: it is gone right there
};

void PrintTo(const LostCase& c, std::ostream* out) { *out << c.name; }

class DisplayLost : public testing::TestWithParam<LostCase> {};

// Whether the child still runs; an ended one is left to be reaped.
bool Running(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool Reached(const LostCase& c, pid_t player) {
    const std::string text = c.mapped ? ReadText("/proc/" + std::to_string(player) + "/maps") : ReadText(LogPath());
    for (const char* mark : c.marks)
        if (text.find(mark) != std::string::npos) return true;
    return false;
}

TEST_P(DisplayLost, TheGameEndsWithItsLogLineWhenItsXServerGoesAway) {
    const LostCase& c = GetParam();
    XServer server;
    if (!server.Ready()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    qztest::TempDir scratch("displaylost");
    const std::string display = server.Display();
    const pid_t player = StartGame(display.c_str(), scratch.File("stderr.txt"));
    ASSERT_GT(player, 0);

    bool reached = false;
    while (!(reached = Reached(c, player)) && Running(player))
        std::this_thread::sleep_for(1ms);
    if (c.stopped) kill(player, SIGSTOP);
    server.Kill();
    if (c.stopped) kill(player, SIGCONT);
    const int status = WaitFor(player);
    const std::string log = ReadText(LogPath());
    ASSERT_TRUE(reached) << "the game never reached " << c.marks.front() << "\n" << log;
    ASSERT_NE(-1, status) << log;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << log;
    EXPECT_EQ(qzwin::kDisplayLostExitCode, WEXITSTATUS(status)) << log;
    EXPECT_EQ(1u, CountOf(log, kLostLine)) << log;
    EXPECT_EQ(1u, CountOf(ReadText(scratch.File("stderr.txt")), kLostLine));
    // The run was the game's own, with its version and its data in the test's home.
    EXPECT_NE(std::string::npos, log.find(": mn_lagoon_fever, version " QZ_GAME_VERSION ".\n")) << log;
    EXPECT_TRUE(fs::is_directory(SharedGameFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, DisplayLost,
    testing::Values(LostCase{"BeforeTheWindow", false, {": mn_lagoon_fever, version "}, true},
                    LostCase{"WhileItsGlLibraryLoads", true, {"/libGL.so"}, false},
                    LostCase{"WhileGlxSetsUpTheWindowsVisual", true, {"libGLX_mesa"}, false},
                    LostCase{"WhileTheGlDriverLoads", true, {"_dri.so", "libgallium"}, false},
                    LostCase{"AfterTheFirstFrames", false, {"Frames are paced to "}, false}),
    [](const testing::TestParamInfo<LostCase>& row) { return std::string(row.param.name); });

}  // namespace displaytest
