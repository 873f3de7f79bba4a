#pragma once

#include <atomic>
#include <memory>

namespace OC50 {

// Every thread carries a small index that never changes while it runs. The main thread takes 0 by
// calling AssignThreadIndex first thing at start-up; a TThread takes the next one when it starts;
// any other thread (audio callbacks, HTTP workers) is given the next one the first time it asks.
// AssignThreadIndex on a thread that already has an index answers that index.
int AssignThreadIndex();
int GetThreadIndex();

struct TThreadData;

// Worker-thread base. Run receives the stop flag and polls it.
// A derived class whose Run touches its own members must Join in its own destructor: by the time
// ~TThread runs, the derived part is gone.
class TThread {
public:
    TThread();
    virtual ~TThread();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // priority: 1 above normal, -1 below normal, -2 idle, anything else normal.
    // Ignored (with a log line) while an earlier run of this object is still going.
    void Start(int priority);

    // Sets the stop flag; derived threads extend it to wake their waits.
    virtual void RequestStop();
    bool IsStopRequested() const;

    // Asks the thread to stop, waits for it to end and clears the stop flag so the object may be
    // started again. Returns at once when no thread was started.
    void Join();

protected:
    virtual void Run(const std::atomic<bool>* stopFlag) = 0;

private:
    static int ThreadProc(TThread* self, std::shared_ptr<std::atomic<bool>> stopFlag,
                          std::shared_ptr<std::atomic<bool>> finished, int priority);

    std::unique_ptr<TThreadData> mData;
};

} // namespace OC50
