#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
// scheduler's run-queue wait); empty where the system does not say or its figures cannot be read.
// A wait's wall time less the thread's CPU time and this is what the thread really waited for: a
// busy machine's share of it is no one's wait.
std::optional<std::chrono::nanoseconds> ThreadReadyWaitTime() noexcept;

// The file ThreadReadyWaitTime takes its figures from, as "<CPU time> <run-queue wait> ..." in
// nanoseconds. Tests point it at a file of their own, or at none, to see what a read that fails
// does; an empty path restores the calling thread's own figures.
void SetSchedulerStatsFile(std::string path);

} // namespace qzos
