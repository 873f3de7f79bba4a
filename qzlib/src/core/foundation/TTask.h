#pragma once

namespace OC50 {

// Something that happens over time, run by a TTaskList once per pass of the main loop
// (pass 0 during the update, pass 1 during the draw).
class TTask {
public:
    TTask() = default;
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;
    virtual ~TTask();

    // Whether Run should be called in this pass.
    virtual bool IsReady(int pass);
    // One step; false means the task is finished and its list deletes it.
    virtual bool Run() = 0;
};

} // namespace OC50
