#pragma once

// Scheduling helpers for the calling thread.
namespace qzos {

enum class ThreadPriority { Idle, BelowNormal, Normal, AboveNormal };

// Best effort: raising the priority needs privileges the process may not have, and a refusal
// leaves the thread as it was.
void SetCurrentThreadPriority(ThreadPriority priority);

} // namespace qzos
