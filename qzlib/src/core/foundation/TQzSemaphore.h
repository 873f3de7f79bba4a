#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace OC50 {

struct TQzSemaphoreData;

// A counting semaphore that starts at 0 and holds at most 10,000,000 counts.
class TQzSemaphore {
public:
    static constexpr std::int64_t kMaxCount = 10000000;

    TQzSemaphore();
    virtual ~TQzSemaphore();

    TQzSemaphore(const TQzSemaphore&) = delete;
    TQzSemaphore& operator=(const TQzSemaphore&) = delete;

    // Adds one count; answers false (and logs) when the count is already at its maximum.
    bool Release();
    // Waits without time-out until a count is there and takes it.
    void Acquire();

private:
    std::unique_ptr<TQzSemaphoreData> mData;
};

} // namespace OC50
