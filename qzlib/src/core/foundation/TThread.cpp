#include "core/foundation/TThread.h"

#include "core/foundation/TBlockingWait.h"

#include "core/foundation/log.h"
#include "core/foundation/TString.h"
#include "platform/os/os_thread.h"

#include <system_error>
#include <thread>

namespace OC50 {

namespace {
std::atomic<int> gNextThreadIndex{0};
thread_local int tThreadIndex = -1;

qzos::ThreadPriority ToPlatformPriority(int priority) {
    switch (priority) {
    case 1: return qzos::ThreadPriority::AboveNormal;
    case -1: return qzos::ThreadPriority::BelowNormal;
    case -2: return qzos::ThreadPriority::Idle;
    default: return qzos::ThreadPriority::Normal;
    }
}
} // namespace

int AssignThreadIndex() {
    // A thread keeps the index it was given: strings and lock owners already carry it.
    if (tThreadIndex < 0) tThreadIndex = gNextThreadIndex.fetch_add(1);
    return tThreadIndex;
}

int GetThreadIndex() {
    // A thread the engine did not start gets its own index rather than passing for the main thread.
    return tThreadIndex < 0 ? AssignThreadIndex() : tThreadIndex;
}

struct TThreadData {
    std::thread thread;
    // Shared with the running thread, which may still read it while the object goes away.
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> finished;
};

TThread::TThread() : mData(std::make_unique<TThreadData>()) {}

TThread::~TThread() {
    Join();
    mData.reset();
}

void TThread::Start(int priority) {
    if (!mData) return;
    if (mData->thread.joinable()) {
        if (mData->finished && !mData->finished->load()) {
            WriteLog(TString("ERROR: TThread::Start while the thread is still running"));
            return;
        }
        mData->thread.join();
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    mData->finished = finished;
    try {
        mData->thread = std::thread(&TThread::ThreadProc, this, mData->stopFlag, finished, priority);
    } catch (const std::system_error& error) {
        WriteLog(TString::Format("ERROR: TThread::Start could not create a thread: %s", error.what()));
    }
}

int TThread::ThreadProc(TThread* self, std::shared_ptr<std::atomic<bool>> stopFlag,
                        std::shared_ptr<std::atomic<bool>> finished, int priority) {
    AssignThreadIndex();
    qzos::SetCurrentThreadPriority(ToPlatformPriority(priority));
    self->Run(stopFlag.get());
    finished->store(true);
    return 0;
}

void TThread::RequestStop() {
    if (mData) mData->stopFlag->store(true);
}

bool TThread::IsStopRequested() const {
    return !mData || mData->stopFlag->load();
}

void TThread::Join() {
    if (!mData) return;
    RequestStop();
    if (mData->thread.joinable()) {
        if (mData->thread.get_id() == std::this_thread::get_id()) {
            // A thread cannot wait for itself; it ends on its own once it sees the flag.
            mData->thread.detach();
            return;
        }
        const TBlockingWait waiting;
        mData->thread.join();
    }
    mData->stopFlag->store(false);
}

} // namespace OC50
