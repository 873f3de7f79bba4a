// A program the clock-read row reads and nothing runs: the ways a test's code may reach a clock, a
// sleep or a timed wait, each line the row must find marked "// read" ("its time stays" where the
// row is told that the function keeps the time to itself), and calls it must not take for a read.
// ClockReadsTest compares what the row finds in the compiled program with the marks.
#include "core/foundation/create_guid.h"
#include "platform/os/os_clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace {

#define QZ_PROBE_NAP usleep
#define QZ_PROBE_SLEEP(kind) ::kind##sleep
namespace clocks = std::chrono;
using Steady = clocks::steady_clock;

// A wrapper: its callers read the time it hands them.
long MsSince(Steady::time_point since) {
    return clocks::duration_cast<clocks::milliseconds>(Steady::now() - since).count(); // read
}

// A wrapper whose time stays in it: its callers read none.
void PauseALittle() {
    QZ_PROBE_NAP(1000); // read; its time stays
}

long Twice(Steady::time_point since) {
    return 2 * MsSince(since); // read
}

} // namespace

int main(int argc, char**) {
    if (argc >= 0)
        return 0;
    timespec limit{};
    QZ_PROBE_NAP(1); // read
    QZ_PROBE_SLEEP(nano)(&limit, nullptr); // read
    std::this_thread::sleep_for(clocks::milliseconds(1)); // read
    const Steady::time_point start{};
    long total = MsSince(start); // read
    total += Twice(start); // read
    PauseALittle();
    const std::function<long()> later = [start] { return MsSince(start); }; // read
    const auto now = &qzos::MonotonicMs; // read
    total += static_cast<long>(now()); // read
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    pthread_cond_timedwait(&cond, &mutex, &limit); // read
    clock_nanosleep(CLOCK_MONOTONIC, 0, &limit, nullptr); // read
    sem_t semaphore;
    sem_timedwait(&semaphore, &limit); // read
    total += qzos::ThreadReadyWaitTime().value_or(clocks::nanoseconds{}).count(); // read
    // The engine reads its own clocks: no read of the test's.
    std::uint32_t guid[4];
    OC50::CreateGuid(guid);
    qzos::SetMonotonicSource(nullptr);
    return static_cast<int>(total + later() + guid[0]);
}
