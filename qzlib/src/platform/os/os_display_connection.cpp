#include "platform/os/os_display_connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace qzos {

namespace {

std::atomic<void (*)()> gLostHandler{nullptr};
std::atomic<bool> gEnding{false};

// Read by signal handlers: fixed slots of plain atomics. A slot names a socket by its
// descriptor and inode, so a descriptor closed and reused for something else is not taken
// for the display's.
struct WatchedSocket {
    std::atomic<int> fd{-1};
    std::atomic<unsigned long> inode{0};
};
constexpr int kMaxWatched = 8;
WatchedSocket gWatched[kMaxWatched];
std::atomic<int> gWatchedCount{0};

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGPIPE};
struct sigaction gPreviousActions[3];
std::atomic<bool> gGuarded{false};

// The display number of DISPLAY ("host:N.S", ":N", "unix:N"); -1 when it names none.
int DisplayNumber() {
    const char* value = std::getenv("DISPLAY");
    if (!value) return -1;
    const std::string_view display = value;
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return -1;
    int number = 0;
    std::size_t i = colon + 1;
    for (; i < display.size() && display[i] >= '0' && display[i] <= '9' && number < 100000; ++i)
        number = number * 10 + (display[i] - '0');
    return i == colon + 1 ? -1 : number;
}

// Whether the socket's peer is that display's server: its local socket (named or abstract) or
// its TCP port.
bool PeerIsDisplay(int fd, int number) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    if (peer.ss_family == AF_UNIX) {
        const auto* local = reinterpret_cast<const sockaddr_un*>(&peer);
        const std::size_t offset = offsetof(sockaddr_un, sun_path);
        if (length <= offset) return false;
        std::string_view path(local->sun_path, length - offset);
        while (!path.empty() && path.back() == '\0') path.remove_suffix(1);
        const std::string suffix = "/.X11-unix/X" + std::to_string(number);
        return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
    }
    const int port = 6000 + number;
    if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) == port;
    if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port) == port;
    return false;
}

bool HungUp(int fd, unsigned long inode) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_ino != inode) return false;
    pollfd state{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&state, 1, 0) <= 0) return false;
    return (state.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

void OnDisplayFault(int sig, siginfo_t* info, void* context) {
    if (DisplayConnectionLost()) EndForLostDisplay();
    // Not the display's: what would have happened without the guard.
    int slot = 0;
    while (kGuardedSignals[slot] != sig) ++slot;
    const struct sigaction& previous = gPreviousActions[slot];
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    if (sig == SIGPIPE && previous.sa_handler == SIG_IGN) return;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
    // A fault comes back when the instruction runs again; a sent signal must be sent again.
    if (sig == SIGPIPE || !info || info->si_code <= 0) raise(sig);
}

} // namespace

void SetDisplayLostHandler(void (*handler)()) { gLostHandler.store(handler); }

void EndForLostDisplay() {
    // A second thread that finds the display gone waits for the first to end the process.
    if (gEnding.exchange(true)) {
        for (;;) pause();
    }
    if (void (*handler)() = gLostHandler.load()) handler();
    _exit(kDisplayLostExitCode);
}

void GuardDisplayFaults() {
    if (gGuarded.exchange(true)) return;
    for (int slot = 0; slot < 3; ++slot) {
        struct sigaction action {};
        action.sa_sigaction = &OnDisplayFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kGuardedSignals[slot], &action, &gPreviousActions[slot]);
    }
}

int RecordDisplayConnections() {
    const int number = DisplayNumber();
    if (number < 0) return gWatchedCount.load();
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return gWatchedCount.load();
    const int own = dirfd(folder);
    int count = gWatchedCount.load();
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        struct stat info {};
        if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        if (!PeerIsDisplay(static_cast<int>(fd), number)) continue;
        bool known = false;
        for (int i = 0; i < count && !known; ++i)
            known = gWatched[i].fd.load() == fd && gWatched[i].inode.load() == info.st_ino;
        if (known) continue;
        // A slot whose socket is gone or was replaced is reused first.
        int slot = 0;
        while (slot < count) {
            struct stat held {};
            const int heldFd = gWatched[slot].fd.load();
            if (fstat(heldFd, &held) != 0 || held.st_ino != gWatched[slot].inode.load()) break;
            ++slot;
        }
        if (slot == kMaxWatched) break;
        gWatched[slot].fd.store(-1);
        gWatched[slot].inode.store(info.st_ino);
        gWatched[slot].fd.store(static_cast<int>(fd));
        if (slot == count) gWatchedCount.store(++count);
    }
    closedir(folder);
    return count;
}

bool DisplayConnectionLost() {
    const int count = gWatchedCount.load();
    for (int i = 0; i < count; ++i) {
        const int fd = gWatched[i].fd.load();
        if (fd >= 0 && HungUp(fd, gWatched[i].inode.load())) return true;
    }
    return false;
}

void CheckDisplayConnection() {
    if (DisplayConnectionLost()) EndForLostDisplay();
}

} // namespace qzos
