#pragma once
#include <cstdint>
#include <functional>

// Monotonic milliseconds for the engine's clocks. Tests install their own source so that time
// moves only when they say so.
namespace qzos {

uint64_t MonotonicMs();

using MsSource = std::function<uint64_t()>;
// An empty source restores the system's monotonic clock.
void SetMonotonicSource(MsSource source);

} // namespace qzos
