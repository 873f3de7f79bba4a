#include "core/foundation/TLoader.h"

#include "core/foundation/TAsset.h"
#include "core/foundation/TBlockingWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace OC50 {

namespace {

std::atomic<TLoader*> gInstance{nullptr};
std::atomic<TMutex*> gRendererLock{nullptr};
std::atomic<bool (*)()> gNullRendererQuery{nullptr};

constexpr auto kWaitPoll = std::chrono::milliseconds(5);
constexpr auto kPausePoll = std::chrono::milliseconds(10);

bool IsNullRenderer() {
    bool (*query)() = gNullRendererQuery.load();
    return query != nullptr && query();
}

} // namespace

TLoader* TLoader::GetInstance() {
    return gInstance.load();
}

void TLoader::SetRendererLock(TMutex* lock) {
    gRendererLock.store(lock);
}

void TLoader::SetNullRendererQuery(bool (*query)()) {
    gNullRendererQuery.store(query);
}

TLoader::TLoader() : m_mainThreadIndex(GetThreadIndex()) {
    gInstance.store(this);
    Start(-1);
}

TLoader::~TLoader() {
    // Run uses this object's members, so the thread must end before they go.
    Join();
    TLoader* self = this;
    gInstance.compare_exchange_strong(self, nullptr);
    // Dropped outside the lock: a dying asset may queue or defer others.
    std::shared_ptr<TAsset> current;
    std::deque<std::shared_ptr<TAsset>> waited;
    std::deque<std::shared_ptr<TAsset>> queue;
    std::vector<std::shared_ptr<TAsset>> finished;
    {
        TMutexLock lock(&m_queueLock);
        current.swap(m_currentJob);
        waited.swap(m_waitedJobs);
        queue.swap(m_queue);
        finished.swap(m_finished);
    }
}

bool TLoader::IsLoaderThread() const {
    return GetThreadIndex() == m_loaderThreadIndex.load();
}

bool TLoader::IsSuspendedOnLoaderThread() const {
    return m_suspended.load() && IsLoaderThread();
}

void TLoader::Run(const std::atomic<bool>* stopFlag) {
    m_loaderThreadIndex.store(GetThreadIndex());
    while (!stopFlag->load()) {
        m_jobCount.Acquire();
        if (stopFlag->load()) break;
        // The renderer holds the run lock while the device is lost. Poll rather than block, so
        // that a stop during a pause still ends the thread.
        while (!m_runLock.Lock(0)) {
            if (stopFlag->load()) return;
            std::this_thread::sleep_for(kPausePoll);
        }
        if (!StartPaused()) ProcessNextJob();
        m_runLock.Unlock();
    }
}

bool TLoader::StartPaused() {
    // The run lock is not fair: the loader may take it again before a pausing renderer that is
    // waiting for it. Keep the count for after the pause instead of starting a job.
    TMutexLock lock(&m_queueLock);
    if (m_enabled.load()) return false;
    ++m_owedCounts;
    return true;
}

void TLoader::ProcessNextJob() {
    bool waited = false;
    {
        TMutexLock lock(&m_queueLock);
        if (!m_waitedJobs.empty()) {
            m_currentJob = std::move(m_waitedJobs.front());
            m_waitedJobs.pop_front();
            waited = true;
        } else if (!m_queue.empty()) {
            m_currentJob = std::move(m_queue.front());
            m_queue.pop_front();
        } else {
            return;  // a spare count: its job was already served
        }
    }

    // Only this thread writes the slot, so it may read it without the lock.
    TAsset* job = m_currentJob.get();
    int state = job->GetLoadState();
    if (state == TAsset::kNotLoaded) {
        state = job->DoLoad() ? TAsset::kLoaded : TAsset::kFailed;
    } else if (state != TAsset::kLoaded) {
        state = TAsset::kFailed;
    }

    TMutexLock lock(&m_queueLock);
    if (m_enabled.load() && !m_suspended.load()) {
        job->SetLoadState(state);
        m_finished.push_back(std::move(m_currentJob));
        {
            std::lock_guard<std::mutex> done(m_doneMutex);
            ++m_doneCount;
        }
        m_done.notify_all();
        return;
    }
    // Caught by a device reset or loss: load it again later, keeping its place among the
    // waited jobs. The state is only stored here, so a waiter never sees a result that is
    // about to be undone.
    job->SetLoadState(TAsset::kNotLoaded);
    if (waited) {
        m_waitedJobs.push_front(std::move(m_currentJob));
    } else {
        m_queue.push_back(std::move(m_currentJob));
    }
    ++m_owedCounts;
}

void TLoader::RepayCountsLocked() {
    if (!m_enabled.load() || m_suspended.load()) return;
    for (; m_owedCounts > 0; --m_owedCounts) m_jobCount.Release();
}

void TLoader::LoadOnThisThread(TAsset* asset) {
    // Asked from inside its own load: that load sets the state when it ends.
    if (asset == m_currentJob.get()) return;
    asset->SetLoadState(asset->DoLoad() ? TAsset::kLoaded : TAsset::kFailed);
}

void TLoader::QueueLoad(std::shared_ptr<TAsset> asset, bool wait) {
    if (!asset) return;
    if (!wait) {
        TMutexLock lock(&m_queueLock);
        m_suspended.store(false);
        // Moved, not copied: the caller's thread must not end up with the last reference.
        m_queue.push_back(std::move(asset));
        RepayCountsLocked();
        m_jobCount.Release();
        return;
    }

    if (IsLoaderThread()) {
        // Nobody else would load it while this thread waits.
        LoadOnThisThread(asset.get());
        DeferRelease(std::move(asset));
        return;
    }

    TAsset* job = asset.get();
    {
        TMutexLock lock(&m_queueLock);
        m_suspended.store(false);
        const bool inFlight = m_currentJob == asset;
        const bool waitedFor = std::find(m_waitedJobs.begin(), m_waitedJobs.end(), asset) != m_waitedJobs.end();
        if (!inFlight && !waitedFor) {
            const auto queued = std::find(m_queue.begin(), m_queue.end(), asset);
            if (queued != m_queue.end()) m_queue.erase(queued);
            m_waitedJobs.push_back(asset);
        }
        RepayCountsLocked();
        m_jobCount.Release();
    }

    {
        const TBlockingWait waiting;
        TMutexReleaser releaser(gRendererLock.load());
        while (job->GetLoadState() == TAsset::kNotLoaded && !IsNullRenderer()) {
            uint64_t seen;
            {
                std::lock_guard<std::mutex> done(m_doneMutex);
                seen = m_doneCount;
            }
            ReleaseFinished();
            if (job->GetLoadState() != TAsset::kNotLoaded) break;
            // Paused (device lost) or shutting down: the job keeps its place and loads later.
            if (!m_enabled.load() || m_stopping.load()) break;
            // Woken by the end of any job (the poll still notices a pause or a stop).
            std::unique_lock<std::mutex> done(m_doneMutex);
            m_done.wait_for(done, kWaitPoll, [&] { return m_doneCount != seen; });
        }
        releaser.Retake();
    }

    if (GetThreadIndex() != m_mainThreadIndex) DeferRelease(std::move(asset));
}

bool TLoader::IsIdle() {
    TMutexLock lock(&m_queueLock);
    return !m_currentJob && m_waitedJobs.empty() && m_queue.empty();
}

void TLoader::DeferRelease(std::shared_ptr<TAsset> asset) {
    if (!asset) return;
    TMutexLock lock(&m_queueLock);
    m_finished.push_back(std::move(asset));
}

void TLoader::ReleaseFinished() {
    if (GetThreadIndex() != m_mainThreadIndex) return;
    std::vector<std::shared_ptr<TAsset>> dropped;
    {
        TMutexLock lock(&m_queueLock);
        dropped.swap(m_finished);
    }
}

void TLoader::RequestStop() {
    m_stopping.store(true);
    TThread::RequestStop();
    m_jobCount.Release();
}

void TLoader::Suspend() {
    TMutexLock lock(&m_queueLock);
    m_suspended.store(true);
}

void TLoader::Pause() {
    bool wasEnabled;
    {
        TMutexLock lock(&m_queueLock);
        wasEnabled = m_enabled.exchange(false);
    }
    // The queue lock is given up first: the loader takes the run lock before it.
    if (wasEnabled) m_runLock.Lock(TMutex::kInfinite);
}

void TLoader::Resume() {
    if (m_enabled.load() || m_runLock.GetHoldsOfCurrentThread() == 0) return;
    {
        TMutexLock lock(&m_queueLock);
        m_enabled.store(true);
        RepayCountsLocked();
    }
    m_runLock.Unlock();
}

} // namespace OC50
