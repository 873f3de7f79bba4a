#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace qztest {

// Waits until the condition holds, looking again after a short pause. It has no bound of its own:
// a test's one bound is the batch runner's limit on it, which ends a hang and names the test.
inline void WaitFor(const std::function<bool()>& condition) {
    while (!condition())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace qztest
