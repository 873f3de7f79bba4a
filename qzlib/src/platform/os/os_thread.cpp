/*
 * Adjusts the calling thread's scheduling priority and reports how far its stack may grow down.
 * Both work on the calling thread only, and a refusal by the system is ignored or answered with 0.
 */
#include "platform/os/os_thread.h"

#include <pthread.h>
#include <cstddef>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qzos {

void SetCurrentThreadPriority(ThreadPriority priority) {
    // On Linux the nice value is per thread when set through the thread id.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    switch (priority) {
    case ThreadPriority::Idle: {
        sched_param param{};
        param.sched_priority = 0;
        // Where the idle scheduling class is refused, the weakest nice value, 19, stands in.
        if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) != 0)
            (void)setpriority(PRIO_PROCESS, tid, 19);
        break;
    }
    case ThreadPriority::BelowNormal:
        (void)setpriority(PRIO_PROCESS, tid, 5);
        break;
    case ThreadPriority::AboveNormal:
        (void)setpriority(PRIO_PROCESS, tid, -5);
        break;
    case ThreadPriority::Normal:
        break;
    }
}

std::uintptr_t CurrentThreadStackLimit() {
    thread_local const std::uintptr_t limit = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::uintptr_t{0};
        void* low = nullptr;
        std::size_t size = 0;
        std::uintptr_t answer = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0 && low) {
            // An unlimited main stack is reported as a guess; beyond 8 MiB nothing is promised.
            constexpr std::size_t kTrusted = std::size_t{8} << 20;
            // The stack grows down, so its top is low plus size: a reported 64 MiB gives a limit 8
            // MiB below the top, while a stack of 8 MiB or less keeps its reported low end.
            const std::uintptr_t high = reinterpret_cast<std::uintptr_t>(low) + size;
            answer = size > kTrusted ? high - kTrusted : reinterpret_cast<std::uintptr_t>(low);
        }
        pthread_attr_destroy(&attr);
        return answer;
    }();
    return limit;
}

} // namespace qzos
