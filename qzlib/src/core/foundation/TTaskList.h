#pragma once
#include <list>
#include <vector>

namespace OC50 {

class TTask;

// An ordered list of tasks, run once per pass. The list owns its tasks and deletes a task whose
// step answers false. Removals and deletions asked for while the list runs wait until the pass
// ends, so a task may remove itself or others, add tasks, or empty the list from inside its step.
class TTaskList {
public:
    TTaskList() = default;
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;
    ~TTaskList();

    // Appends; allowed during a run (the task is reached later in the same pass).
    void Add(TTask* task);
    // Takes the task out without deleting it; false when it is not in the list.
    bool Remove(TTask* task);
    void DeleteAll();
    void RunAll(int pass);

private:
    bool IsRemoved(const TTask* task) const;
    bool Contains(const TTask* task) const;
    void Erase(const TTask* task);

    bool mRunning = false;
    std::list<TTask*> mTasks;
    std::vector<TTask*> mRemoved;      // taken out during the current run; skipped until it ends
    std::vector<TTask*> mDeleteAfter;  // deleted when the current run ends
};

} // namespace OC50
