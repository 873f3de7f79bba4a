#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

// Monotonic milliseconds for the engine's clocks. Tests install their own source so that time
// moves only when they say so.
namespace qzos {

uint64_t MonotonicMs();

using MsSource = std::function<uint64_t()>;
// An empty source restores the system's monotonic clock.
void SetMonotonicSource(MsSource source);

// The CPU time the calling thread has used: a script's time limit counts what the script ran, not
// the time a busy machine kept the thread waiting.
struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// The time the calling thread has stood ready to run while the machine ran other work (the
// scheduler's run-queue wait); zero where the system does not say. A wait's wall time less the
// thread's CPU time and this is what the thread really waited for: a busy machine's share of it
// is no one's wait.
std::chrono::nanoseconds ThreadReadyWaitTime() noexcept;

} // namespace qzos
