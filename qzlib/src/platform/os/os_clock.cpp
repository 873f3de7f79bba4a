#include "platform/os/os_clock.h"

#include <chrono>
#include <mutex>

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

void SetMonotonicSource(MsSource source) {
    std::lock_guard<std::mutex> hold(gSourceLock);
    gSource = std::move(source);
}

} // namespace qzos
