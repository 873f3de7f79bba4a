#include "platform/os/os_quit_signal.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qzos {

namespace {

// Main thread only, apart from the handler and the watchdog, which touch only the atomics and
// the pipe.
std::atomic<int> gQuitSignal{0};
// The handler writes the signal's number, TakeQuitSignal kTaken, RemoveQuitSignals a 0.
int gPipe[2] = {-1, -1};
constexpr unsigned char kTaken = 0xFF;
std::thread gWatchdog;
bool gInstalled = false;
struct sigaction gOldTerm;
struct sigaction gOldInt;

void OnQuitSignal(int sig) {
    const int saved = errno;
    // The byte first: the loop's kTaken, written once it sees the number, then follows it.
    const unsigned char byte = static_cast<unsigned char>(sig);
    (void)!write(gPipe[1], &byte, 1);
    gQuitSignal.store(sig);
    errno = saved;
}

// Whether the loop answered within the grace: kTaken (it took the signal; from then on the
// run ends its own way, however long saving takes) or 0 (the run is over).
enum class Answer { Taken, Over, None };

Answer AwaitAnswer(int readEnd, int graceMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    pollfd wake{readEnd, POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Answer::None;
        const int ready = poll(&wake, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Answer::None;
        unsigned char next = 0;
        if (read(readEnd, &next, 1) != 1) continue;
        if (next == 0) return Answer::Over;
        if (next == kTaken) return Answer::Taken;
        // A signal again changes nothing.
    }
}

void Watch(int readEnd, int graceMs) {
    int sig = 0;
    while (sig == 0) {
        unsigned char byte = 0;
        const ssize_t got = read(readEnd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == 0) return;
        if (byte == kTaken) continue;
        // The loop has the grace to take the signal; once it has, the watchdog waits for the
        // next one.
        const Answer answer = AwaitAnswer(readEnd, graceMs);
        if (answer == Answer::Over) return;
        if (answer == Answer::None) sig = byte;
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
    kill(getpid(), sig);
}

} // namespace

void InstallQuitSignals(int graceMs) {
    if (gInstalled) return;
    if (pipe2(gPipe, O_CLOEXEC) != 0) return;
    // A full pipe must never block the handler.
    fcntl(gPipe[1], F_SETFL, fcntl(gPipe[1], F_GETFL) | O_NONBLOCK);
    gQuitSignal.store(0);
    gWatchdog = std::thread(&Watch, gPipe[0], graceMs);
    struct sigaction action {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &gOldTerm);
    sigaction(SIGINT, &action, &gOldInt);
    gInstalled = true;
}

int TakeQuitSignal() {
    const int sig = gQuitSignal.exchange(0);
    if (sig != 0 && gInstalled) {
        while (write(gPipe[1], &kTaken, 1) < 0 && errno == EINTR) {
        }
    }
    return sig;
}

void RemoveQuitSignals() {
    if (!gInstalled) return;
    sigaction(SIGTERM, &gOldTerm, nullptr);
    sigaction(SIGINT, &gOldInt, nullptr);
    const unsigned char stop = 0;
    while (write(gPipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    if (gWatchdog.joinable()) gWatchdog.join();
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
    gQuitSignal.store(0);
    gInstalled = false;
}

} // namespace qzos
