#include "platform/os/os_thread.h"

#include <pthread.h>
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

} // namespace qzos
