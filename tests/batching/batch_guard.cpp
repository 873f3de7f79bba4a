// Runs one test batch's runner (cmake/QzTestRun.cmake) and answers for what a test program cannot:
//   batch_guard --limit=<seconds> --progress=<file> -- <runner command...>
//
// The limit on one test: the runner's test programs note each test's start and end in the progress
// file; when it has not changed for the limit, the test running is hung, whatever it does with its
// signals. The guard notes "hung" there, ends the test program and every process it started (each
// process below the runner, and each one whose parent went before it: the guard adopts orphans), and
// the runner names the test and runs the rest of the batch in a new process. It is a process of its
// own, outside the tests' and their signals' reach.
//
// The batch's temp folder: made here (QZ_BATCH_TEMP, below TMPDIR or /tmp) and removed however the
// batch ends: the runner ending, stopped by a signal (SIGTERM to it alone), or the guard stopped
// (Ctrl-C's SIGINT to the whole process group, SIGTERM, SIGHUP), which first ends every process of
// the batch and then ends itself by the same signal.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each living process below this one (zombies are gone already), by walking the process table.
std::set<pid_t> Descendants(pid_t root) {
    std::map<pid_t, std::vector<pid_t>> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 ||
            state == 'Z' || state == 'X')
            continue;
        children[parent].push_back(static_cast<pid_t>(std::atoi(name.c_str())));
    }
    std::set<pid_t> found;
    std::vector<pid_t> next{root};
    while (!next.empty()) {
        const pid_t p = next.back();
        next.pop_back();
        for (const pid_t child : children[p])
            if (found.insert(child).second)
                next.push_back(child);
    }
    return found;
}

void ReapOrphans(pid_t runner, int& runnerStatus, bool& runnerEnded) {
    for (int status = 0;;) {
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            return;
        if (pid == runner) {
            runnerStatus = status;
            runnerEnded = true;
        }
    }
}

// Ends every process below the guard but `keep` (the runner, while it goes on): each is stopped
// first, so that none starts another while the table is walked, then killed. Bounded: a process
// that cannot be stopped in a hundred walks is killed where it stands.
void EndBelow(pid_t keep, pid_t runner, int& runnerStatus, bool& runnerEnded) {
    std::set<pid_t> stopped;
    for (int walk = 0; walk < 100; ++walk) {
        std::set<pid_t> all = Descendants(getpid());
        all.erase(keep);
        bool grew = false;
        for (const pid_t pid : all)
            if (stopped.insert(pid).second) {
                kill(pid, SIGSTOP);
                grew = true;
            }
        if (!grew)
            break;
    }
    for (const pid_t pid : stopped)
        kill(pid, SIGKILL);
    ReapOrphans(runner, runnerStatus, runnerEnded);
}

void Arm(int timer, unsigned seconds) {
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(seconds);
    timerfd_settime(timer, 0, &when, nullptr);
}

int Usage() {
    std::fprintf(stderr, "usage: batch_guard --limit=<seconds> --progress=<file> -- <command...>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    unsigned limit = 0;
    std::string progress;
    int command = 0;
    for (int i = 1; i < argc && !command; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--limit=", 0) == 0)
            limit = static_cast<unsigned>(std::strtoul(arg.c_str() + 8, nullptr, 10));
        else if (arg.rfind("--progress=", 0) == 0)
            progress = arg.substr(11);
        else if (arg == "--")
            command = i + 1;
        else
            return Usage();
    }
    if (limit == 0 || progress.empty() || command == 0 || command >= argc)
        return Usage();

    const char* parentTemp = std::getenv("TMPDIR");
    std::error_code error;
    std::string temp = (parentTemp && fs::is_directory(parentTemp, error) ? std::string(parentTemp) : std::string("/tmp")) +
                       "/qzb-XXXXXX";
    if (!mkdtemp(temp.data())) {
        std::fprintf(stderr, "[ QZ-BATCH ] no temp folder for the batch in %s: %s\n", temp.c_str(), std::strerror(errno));
        return 1;
    }
    // Open to every user, as a folder made with the usual mask is: a test that drops to an
    // unprivileged user in a child (Unprivileged.h) works below it.
    chmod(temp.c_str(), 0755);
    setenv("QZ_BATCH_TEMP", temp.c_str(), 1);

    // What the guard waits on: its signals, the progress file's folder and the limit's timer.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&signals, s);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &signals, &before);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    const fs::path progressPath(progress);
    fs::create_directories(progressPath.parent_path(), error);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (signalFd < 0 || watch < 0 || timer < 0 ||
        inotify_add_watch(watch, progressPath.parent_path().c_str(),
                          IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        std::fprintf(stderr, "[ QZ-BATCH ] the guard cannot watch %s: %s\n", progress.c_str(), std::strerror(errno));
        fs::remove_all(temp, error);
        return 1;
    }
    // A process a test started and left, whose parent ended, comes to the guard.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    const pid_t runner = fork();
    if (runner == 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        execvp(argv[command], argv + command);
        std::fprintf(stderr, "[ QZ-BATCH ] cannot run %s: %s\n", argv[command], std::strerror(errno));
        _exit(127);
    }
    if (runner < 0) {
        std::fprintf(stderr, "[ QZ-BATCH ] cannot start the runner: %s\n", std::strerror(errno));
        fs::remove_all(temp, error);
        return 1;
    }
    Arm(timer, limit);

    int runnerStatus = 0;
    bool runnerEnded = false;
    int stoppedBy = 0;
    const std::string progressName = progressPath.filename().string();
    while (!runnerEnded) {
        pollfd waits[3] = {{signalFd, POLLIN, 0}, {watch, POLLIN, 0}, {timer, POLLIN, 0}};
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waits[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (read(signalFd, &info, sizeof info) == sizeof info) {
                if (info.ssi_signo == SIGCHLD) {
                    ReapOrphans(runner, runnerStatus, runnerEnded);
                } else if (!stoppedBy) {
                    stoppedBy = static_cast<int>(info.ssi_signo);
                    EndBelow(0, runner, runnerStatus, runnerEnded);
                }
                if (runnerEnded)
                    break;
            }
        }
        if (waits[1].revents & POLLIN) {
            // Any change to the progress file (a test's start or end, the runner starting a new
            // process) gives the test running the whole limit anew.
            alignas(inotify_event) char events[4096];
            bool noted = false;
            for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    // A queue that overflowed may have lost the file's own change.
                    noted = noted || (event->mask & IN_Q_OVERFLOW) || (event->len > 0 && progressName == event->name);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            if (noted)
                Arm(timer, limit);
        }
        if (waits[2].revents & POLLIN) {
            uint64_t expirations = 0;
            (void)!read(timer, &expirations, sizeof expirations);
            {
                std::ofstream note(progress, std::ios::app);
                note << "hung\n";
            }
            std::fprintf(stderr, "\n[ QZ-LIMIT ] a test ran past the limit of %u s a test has; its programs end\n", limit);
            EndBelow(runner, runner, runnerStatus, runnerEnded);
        }
    }
    // What the batch left running when it was stopped goes with it.
    if (stoppedBy || !WIFEXITED(runnerStatus)) {
        int ignored = 0;
        bool ended = true;
        EndBelow(0, 0, ignored, ended);
    }
    fs::remove_all(temp, error);
    const int signal = stoppedBy ? stoppedBy : WIFSIGNALED(runnerStatus) ? WTERMSIG(runnerStatus) : 0;
    if (signal) {
        std::signal(signal, SIG_DFL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        raise(signal);
        return 128 + signal;
    }
    return WIFEXITED(runnerStatus) ? WEXITSTATUS(runnerStatus) : 1;
}
