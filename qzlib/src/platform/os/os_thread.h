#pragma once

#include <cstdint>

// Scheduling and stack helpers for the calling thread.
namespace qzos {

enum class ThreadPriority { Idle, BelowNormal, Normal, AboveNormal };

// Best effort: raising the priority needs privileges the process may not have, and a refusal
// leaves the thread as it was.
void SetCurrentThreadPriority(ThreadPriority priority);

// The lowest address the calling thread's stack may grow down to; 0 when the system does not
// say. Read once per thread.
std::uintptr_t CurrentThreadStackLimit();

} // namespace qzos
