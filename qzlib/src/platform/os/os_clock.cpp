/*
 * Gives monotonic milliseconds, the calling thread's CPU time and its wait in the run queue. The
 * first and the last can be redirected through globals, each under its own mutex, so a source may
 * be swapped while other threads read.
 */
#include "platform/os/os_clock.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace qzos {
namespace {
std::mutex gSourceLock;
MsSource gSource;
std::mutex gStatsLock;
std::string gStatsFile;  // empty: the calling thread's own
} // namespace

uint64_t MonotonicMs() {
    {
        std::lock_guard<std::mutex> hold(gSourceLock);
        // The source runs with the lock held, so it must not call MonotonicMs or
        // SetMonotonicSource itself.
        if (gSource) return gSource();
    }
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ThreadCpuClock::time_point ThreadCpuClock::now() noexcept {
    timespec ts{};
    // Without a thread clock this falls back to wall-paced steady time, which also counts waiting.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return time_point(std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
    return time_point(duration(std::chrono::seconds(ts.tv_sec)) + duration(ts.tv_nsec));
}

std::optional<std::chrono::nanoseconds> ThreadReadyWaitTime() noexcept {
#if defined(__linux__)
    int fd;
    {
        std::lock_guard<std::mutex> hold(gStatsLock);
        // The lock covers the open because the path's characters belong to the shared string.
        fd = open(gStatsFile.empty() ? "/proc/thread-self/schedstat" : gStatsFile.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return std::nullopt;
    char text[96];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return std::nullopt;
    text[got] = '\0';
    char* end = nullptr;
    // The first number is only stepped over: "5000 1200 7" leaves `end` after 5000, and the second
    // parse yields 1200 ns.
    std::strtoull(text, &end, 10);
    if (end == text) return std::nullopt;
    const char* wait = end;
    const unsigned long long ns = std::strtoull(wait, &end, 10);
    if (end == wait) return std::nullopt;
    return std::chrono::nanoseconds{static_cast<std::chrono::nanoseconds::rep>(ns)};
#else
    return std::nullopt;
#endif
}

void SetSchedulerStatsFile(std::string path) {
    std::lock_guard<std::mutex> hold(gStatsLock);
    gStatsFile = std::move(path);
}

void SetMonotonicSource(MsSource source) {
    std::lock_guard<std::mutex> hold(gSourceLock);
    gSource = std::move(source);
}

} // namespace qzos
