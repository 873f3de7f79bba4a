#include "core/foundation/TQzSemaphore.h"

#include "core/foundation/log.h"
#include "core/foundation/TString.h"

#include <semaphore>

namespace OC50 {

struct TQzSemaphoreData {
    std::counting_semaphore<TQzSemaphore::kMaxCount> semaphore{0};
    // Counts released but not yet taken; never below the semaphore's own count, so checking it
    // keeps a release from going past the maximum.
    std::atomic<std::int64_t> pending{0};
};

TQzSemaphore::TQzSemaphore() : mData(std::make_unique<TQzSemaphoreData>()) {}

TQzSemaphore::~TQzSemaphore() = default;

bool TQzSemaphore::Release() {
    if (mData->pending.fetch_add(1) >= kMaxCount) {
        mData->pending.fetch_sub(1);
        WriteLog(TString("ERROR: TQzSemaphore::Release past the maximum count"));
        return false;
    }
    mData->semaphore.release();
    return true;
}

void TQzSemaphore::Acquire() {
    mData->semaphore.acquire();
    mData->pending.fetch_sub(1);
}

} // namespace OC50
