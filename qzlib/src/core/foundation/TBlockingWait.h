#pragma once

#include <chrono>

#include "platform/os/os_clock.h"

namespace OC50 {

// One wait of this thread for another (a lock another thread holds, a job of the loader's, a
// thread's end, a request's answer): the thread's CPU clock stands still meanwhile, so the wait's
// wall time less the CPU time it used is added to the thread's blocked time. A caller tells by it
// what a call of its own spent waiting (a script's native that waits for the loader is charged
// that time too).
class TBlockingWait {
public:
    TBlockingWait();
    ~TBlockingWait();
    TBlockingWait(const TBlockingWait&) = delete;
    TBlockingWait& operator=(const TBlockingWait&) = delete;

    // This thread's blocked time so far; a wait inside a wait counts once.
    static std::chrono::nanoseconds ThreadTotal();

private:
    std::chrono::steady_clock::time_point mWall;
    qzos::ThreadCpuClock::time_point mCpu;
    bool mOutermost;
};

} // namespace OC50
