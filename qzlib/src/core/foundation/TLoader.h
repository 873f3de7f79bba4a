#pragma once

#include "core/foundation/TMutex.h"
#include "core/foundation/TQzSemaphore.h"
#include "core/foundation/TThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace OC50 {

class TAsset;

// The one background thread that loads assets, one at a time, at below-normal priority.
// Finished jobs wait in a list that the main thread (the thread that made the loader) empties,
// so the last reference to an asset, and its destruction, falls on the main thread.
//
// Locks: the run lock (held while a job is taken and loaded, and by the renderer while the
// device is lost) is always taken before the queue lock; the queue lock is never held while an
// asset loads.
class TLoader : public TThread {
public:
    static TLoader* GetInstance();

    // The renderer's lock, which a thread waiting for a load gives up for the wait so that the
    // loader can work on textures meanwhile. Null (the default) when there is no renderer.
    static void SetRendererLock(TMutex* lock);
    // Answers true when the renderer runs without a device ("gfxnull"): waiting requests then
    // return at once and the asset loads in the background.
    static void SetNullRendererQuery(bool (*query)());

    // Starts the thread.
    TLoader();
    // Joins the thread when it still runs; references still held are dropped here.
    ~TLoader() override;

    // Without wait: appends the asset to the queue. With wait: makes it a waited job (served
    // before the queue, in the order the waits began) and returns once it has run; on the
    // loader thread itself the asset is loaded right there instead.
    void QueueLoad(std::shared_ptr<TAsset> asset, bool wait);
    // Hands a reference to the main thread (for code that runs on the loader thread).
    void DeferRelease(std::shared_ptr<TAsset> asset);
    // Drops the finished jobs' references; does nothing on any thread but the main one.
    void ReleaseFinished();

    // Sets the stop flag and wakes the thread; a job being loaded is finished first.
    void RequestStop() override;
    void Stop() { RequestStop(); }

    // Display-mode change or device reset: jobs that finish meanwhile are put back. The next
    // load request ends it.
    void Suspend();
    bool IsSuspendedOnLoaderThread() const;
    bool IsLoaderThread() const;

    // Device lost / reset, called by the renderer on one thread: Pause keeps the run lock so no
    // further job starts (a job in progress finishes and is put back); Resume gives it back.
    void Pause();
    void Resume();
    bool IsEnabled() const { return m_enabled.load(); }

    // Nothing queued, waited for or loading: whatever was asked for so far has been loaded.
    // Headless runs wait for it before each frame so that they do not depend on the thread's speed.
    bool IsIdle();

protected:
    void Run(const std::atomic<bool>* stopFlag) override;

private:
    bool StartPaused();
    void ProcessNextJob();
    void LoadOnThisThread(TAsset* asset);
    void RepayCountsLocked();

    TMutex m_runLock;
    TMutex m_queueLock;
    TQzSemaphore m_jobCount;
    std::atomic<int> m_loaderThreadIndex{-1};
    const int m_mainThreadIndex;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_stopping{false};
    // Jobs put back while suspended or paused; their counts are given back when loading may go
    // on, so that every queued job still gets its turn.
    int m_owedCounts = 0;

    // Written only by the loader thread under the queue lock.
    std::shared_ptr<TAsset> m_currentJob;
    std::deque<std::shared_ptr<TAsset>> m_waitedJobs;
    std::deque<std::shared_ptr<TAsset>> m_queue;
    std::vector<std::shared_ptr<TAsset>> m_finished;

    // A waiter wakes as soon as a job ends, not at its next poll: start-up waits on many loads
    // in a row, and each poll's remainder left both threads idle.
    std::mutex m_doneMutex;
    std::condition_variable m_done;
    uint64_t m_doneCount = 0;
};

} // namespace OC50
