#include "core/foundation/TBlockingWait.h"

namespace OC50 {

namespace {
thread_local std::chrono::nanoseconds tTotal{};
thread_local int tDepth = 0;
} // namespace

// Only the outermost wait counts: a lock taken again while waiting for a job is that wait's.
TBlockingWait::TBlockingWait()
    : mWall(std::chrono::steady_clock::now()), mCpu(qzos::ThreadCpuClock::now()), mOutermost(tDepth++ == 0) {}

TBlockingWait::~TBlockingWait() {
    --tDepth;
    if (!mOutermost) return;
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - mWall);
    const auto cpu = std::chrono::duration_cast<std::chrono::nanoseconds>(qzos::ThreadCpuClock::now() - mCpu);
    if (wall > cpu) tTotal += wall - cpu;
}

std::chrono::nanoseconds TBlockingWait::ThreadTotal() {
    return tTotal;
}

} // namespace OC50
