#include "core/foundation/TTaskList.h"

#include <algorithm>
#include <utility>

#include "core/foundation/TTask.h"

namespace OC50 {

namespace {
void Forget(std::vector<TTask*>& record, const TTask* task) {
    record.erase(std::remove(record.begin(), record.end(), task), record.end());
}

bool Holds(const std::vector<TTask*>& record, const TTask* task) {
    return std::find(record.begin(), record.end(), task) != record.end();
}
} // namespace

TTaskList::~TTaskList() {
    DeleteAll();
}

bool TTaskList::IsRemoved(const TTask* task) const {
    return Holds(mRemoved, task);
}

bool TTaskList::Contains(const TTask* task) const {
    return std::find(mTasks.begin(), mTasks.end(), task) != mTasks.end();
}

void TTaskList::Erase(const TTask* task) {
    auto it = std::find(mTasks.begin(), mTasks.end(), task);
    if (it != mTasks.end()) mTasks.erase(it);
}

void TTaskList::Add(TTask* task) {
    if (!task) return;
    if (Contains(task)) {
        // Listed twice, a task would run twice a pass and be deleted twice. Adding it back after a
        // removal in this same run keeps it instead.
        Forget(mRemoved, task);
        Forget(mDeleteAfter, task);
        return;
    }
    mTasks.push_back(task);
}

bool TTaskList::Remove(TTask* task) {
    if (!task || !Contains(task)) return false;
    if (mRunning) {
        if (!IsRemoved(task)) mRemoved.push_back(task);
        // The remover holds the task now; an earlier DeleteAll in this run must not delete it.
        Forget(mDeleteAfter, task);
        return true;
    }
    Erase(task);
    return true;
}

void TTaskList::DeleteAll() {
    if (mRunning) {
        for (TTask* task : mTasks) {
            if (IsRemoved(task)) continue;  // already handed to its remover
            mRemoved.push_back(task);
            if (!Holds(mDeleteAfter, task)) mDeleteAfter.push_back(task);
        }
        return;
    }
    // Take everything out first: a task's destructor may call back into this list.
    std::list<TTask*> tasks;
    tasks.swap(mTasks);
    std::vector<TTask*> removed;
    removed.swap(mRemoved);
    std::vector<TTask*> deleteAfter;
    deleteAfter.swap(mDeleteAfter);
    for (TTask* task : tasks) {
        if (Holds(removed, task) || Holds(deleteAfter, task)) continue;
        delete task;
    }
    for (TTask* task : deleteAfter) delete task;
}

void TTaskList::RunAll(int pass) {
    // A step that runs its own list again would pull nodes from under the outer walk.
    if (mRunning) return;
    mRunning = true;
    auto it = mTasks.begin();
    while (it != mTasks.end()) {
        TTask* task = *it;
        if (IsRemoved(task) || !task->IsReady(pass) || task->Run()) {
            ++it;
            continue;
        }
        // Finished. Nothing but this walk takes nodes out during a run, so the iterator is valid.
        it = mTasks.erase(it);
        Forget(mDeleteAfter, task);
        Forget(mRemoved, task);
        delete task;
    }
    mRunning = false;

    std::vector<TTask*> removed;
    removed.swap(mRemoved);
    for (TTask* task : removed) Erase(task);
    std::vector<TTask*> deleteAfter;
    deleteAfter.swap(mDeleteAfter);
    for (TTask* task : deleteAfter) delete task;
}

} // namespace OC50
