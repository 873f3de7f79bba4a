#include "platform/os/os_clock.h"

#include <chrono>
#include <mutex>

#include <time.h>

namespace qzos {
namespace {
std::mutex gSourceLock;
MsSource gSource;
} // namespace

uint64_t MonotonicMs() {
    {
        std::lock_guard<std::mutex> hold(gSourceLock);
        if (gSource) return gSource();
    }
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ThreadCpuClock::time_point ThreadCpuClock::now() noexcept {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return time_point(std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
    return time_point(duration(std::chrono::seconds(ts.tv_sec)) + duration(ts.tv_nsec));
}

void SetMonotonicSource(MsSource source) {
    std::lock_guard<std::mutex> hold(gSourceLock);
    gSource = std::move(source);
}

} // namespace qzos
