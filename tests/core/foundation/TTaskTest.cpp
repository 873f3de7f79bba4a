/*
 * Checks the order, ownership and timing rules of task lists and clock-driven tasks without any
 * real waiting. A test sets mNow, which the platform's monotonic source returns, and then makes
 * passes, either through a list's RunAll or by asking a task IsReady and calling Run directly.
 * StepTask writes its name to a shared Journal at each step and on destruction, so run order and
 * deletion order compare as plain lists of names. StepAnim and FadeTask record the time or
 * progress they saw instead.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/TAnimTask.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TTask.h"
#include "core/foundation/TTaskList.h"
#include "platform/os/os_clock.h"

using OC50::TAnimTask;
using OC50::TClock;
using OC50::TTask;
using OC50::TTaskList;

namespace {

// What the tasks of one test did: steps taken and destructions, in order.
struct Journal {
    // One entry per step, but a step's callback may push its own marker here too, as the DeleteAll
    // test does.
    std::vector<std::string> runs;
    std::vector<std::string> deleted;
};

class StepTask : public TTask {
public:
    // Without a step the std::function stays empty and Run answers true, so the task remains in
    // its list until something else takes it out.
    StepTask(std::string name, Journal& journal, std::function<bool()> step = nullptr)
        : mName(std::move(name)), mJournal(journal), mStep(std::move(step)) {}
    ~StepTask() override { mJournal.deleted.push_back(mName); }
    bool Run() override {
        // Logged before the callback, so whatever the callback writes comes after the task's own
        // name.
        mJournal.runs.push_back(mName);
        return mStep ? mStep() : true;
    }

private:
    std::string mName;
    // Held by reference: the journal must outlive the task, whose destructor still writes to it.
    Journal& mJournal;
    std::function<bool()> mStep;
};

using Names = std::vector<std::string>;

// Tasks and clocks read the platform's milliseconds; tests move them by hand.
class TTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reads mNow through the fixture at each query, so a plain assignment in a test moves the
        // time.
        qzos::SetMonotonicSource([this] { return mNow; });
    }
    // The lambda captured this fixture and must not stay installed once the fixture is gone.
    void TearDown() override { qzos::SetMonotonicSource(nullptr); }

    uint64_t mNow = 0;
    Journal mJournal;
};

// ---- TTaskList ----

TEST_F(TTaskTest, ListRunsInOrderAndDeletesFinishedTasks) {
    TTaskList list;
    list.Add(new StepTask("a", mJournal));
    // Answering false ends b after its first step; a and c answer true and are still there in the
    // second pass.
    list.Add(new StepTask("b", mJournal, [] { return false; }));
    list.Add(new StepTask("c", mJournal));

    list.RunAll(0);
    EXPECT_EQ(mJournal.runs, (Names{"a", "b", "c"}));
    EXPECT_EQ(mJournal.deleted, (Names{"b"}));

    mJournal.runs.clear();
    list.RunAll(1);  // plain tasks are ready in every pass
    EXPECT_EQ(mJournal.runs, (Names{"a", "c"}));
}

TEST_F(TTaskTest, TaskAddedDuringPassRunsInThatPass) {
    TTaskList list;
    // Adds to the list while the pass is walking it. a+ lands behind last, and last+ then lands
    // behind a+, which gives the order checked below.
    list.Add(new StepTask("a", mJournal, [&] {
        list.Add(new StepTask("a+", mJournal));
        return true;
    }));
    list.Add(new StepTask("last", mJournal, [&, added = false]() mutable {
        if (!added) list.Add(new StepTask("last+", mJournal));
        added = true;
        return true;
    }));
    list.RunAll(0);
    // Also what the last task adds is reached.
    EXPECT_EQ(mJournal.runs, (Names{"a", "last", "a+", "last+"}));
}

TEST_F(TTaskTest, RemovalDuringPassIsDeferredAndDoesNotDelete) {
    TTaskList list;
    auto* later = new StepTask("later", mJournal);
    auto* earlier = new StepTask("earlier", mJournal);
    // Declared ahead of the task because the step captures this variable by reference; it is read
    // only when the step runs, after the assignment.
    StepTask* self = nullptr;
    self = new StepTask("self", mJournal, [&] {
        EXPECT_TRUE(list.Remove(self));
        return true;  // carries on, held by whoever removed it
    });
    list.Add(earlier);
    // once limits the removals to the first pass. In the second pass both tasks are already out,
    // and Remove would answer false.
    list.Add(new StepTask("remover", mJournal, [&, once = true]() mutable {
        if (once) {
            // later has not had its turn yet, so the removal must also keep it from running in the
            // current pass.
            EXPECT_TRUE(list.Remove(later));
            EXPECT_TRUE(list.Remove(earlier));  // already ran in this pass
        }
        once = false;
        return true;
    }));
    list.Add(self);
    list.Add(later);
    list.Add(new StepTask("last", mJournal));

    list.RunAll(0);
    EXPECT_EQ(mJournal.runs, (Names{"earlier", "remover", "self", "last"}));
    EXPECT_TRUE(mJournal.deleted.empty());

    // Out of the list now and still alive.
    EXPECT_FALSE(list.Remove(later));
    EXPECT_FALSE(list.Remove(earlier));
    EXPECT_FALSE(list.Remove(self));
    mJournal.runs.clear();
    list.RunAll(0);
    EXPECT_EQ(mJournal.runs, (Names{"remover", "last"}));

    // Removed tasks belong to the remover, so the test frees these three itself; remover and last
    // are still in the list and go with it.
    delete self;
    delete later;
    delete earlier;
    EXPECT_EQ(mJournal.deleted, (Names{"self", "later", "earlier"}));
}

TEST_F(TTaskTest, RemoveOutsidePassIsImmediate) {
    TTaskList list;
    // Lives on the stack, so it has to be out of the list again before the list is destroyed and
    // deletes what it holds.
    StepTask kept("kept", mJournal);
    EXPECT_FALSE(list.Remove(&kept));
    EXPECT_FALSE(list.Remove(nullptr));
    list.Add(&kept);
    EXPECT_TRUE(list.Remove(&kept));
    list.RunAll(0);
    EXPECT_TRUE(mJournal.runs.empty());
}

TEST_F(TTaskTest, DeleteAllFromInsideAStepWaitsForThePassToEnd) {
    auto list = std::make_unique<TTaskList>();
    list->Add(new StepTask("first", mJournal));
    list->Add(new StepTask("caller", mJournal, [&] {
        // The caller is in the list being emptied, so deleting at once would destroy the lambda
        // that is still running. The task after it no longer gets a turn but is deleted as well.
        list->DeleteAll();
        mJournal.runs.push_back("caller finished its step");
        return true;
    }));
    list->Add(new StepTask("after", mJournal));

    list->RunAll(0);
    EXPECT_EQ(mJournal.runs, (Names{"first", "caller", "caller finished its step"}));
    EXPECT_EQ(mJournal.deleted, (Names{"first", "caller", "after"}));

    mJournal.runs.clear();
    list->RunAll(0);
    EXPECT_TRUE(mJournal.runs.empty());
}

TEST_F(TTaskTest, EveryTaskIsDeletedExactlyOnce) {
    // Each row: what happens in one pass; the journal must list every task once.
    struct Case {
        const char* what;
        // Only fills the list; the loop below makes the pass and then destroys the list.
        std::function<void(TTaskList&, Journal&)> build;
        Names deleted;
    };
    const std::vector<Case> cases = {
        {"finishes after DeleteAll in the same pass",
         [](TTaskList& list, Journal& j) {
             list.Add(new StepTask("x", j, [&list] {
                 // Two reasons to delete x meet here, the pending DeleteAll and the false answer,
                 // and they must add up to one deletion.
                 list.DeleteAll();
                 return false;
             }));
             list.Add(new StepTask("y", j));
         },
         {"x", "y"}},
        {"DeleteAll twice in one pass",
         [](TTaskList& list, Journal& j) {
             list.Add(new StepTask("x", j, [&list] {
                 list.DeleteAll();
                 list.DeleteAll();
                 return true;
             }));
         },
         {"x"}},
        {"added twice",
         [](TTaskList& list, Journal& j) {
             auto* t = new StepTask("x", j);
             list.Add(t);
             // The same pointer a second time must not lead to a second delete.
             list.Add(t);
         },
         {"x"}},
        {"list destroyed with tasks in it",
         [](TTaskList& list, Journal& j) {
             list.Add(new StepTask("x", j));
             list.Add(new StepTask("y", j));
         },
         {"x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        {
            // The inner block ends the list before the check, so tasks left over after the pass
            // are counted too. The journal is declared outside it because those late destructors
            // still write there.
            TTaskList list;
            c.build(list, journal);
            list.RunAll(0);
        }
        EXPECT_EQ(journal.deleted, c.deleted);
    }
}

TEST_F(TTaskTest, ListNeverDeletesATaskSomeoneRemoved) {
    TTaskList list;
    auto* held = new StepTask("held", mJournal);
    auto* heldLater = new StepTask("held-later", mJournal);
    list.Add(held);
    list.Add(new StepTask("worker", mJournal, [&] {
        list.Remove(held);       // removed, then the list is emptied: still the remover's
        list.DeleteAll();
        list.Remove(heldLater);  // emptied, then removed: the remover's again
        return true;
    }));
    list.Add(heldLater);
    list.RunAll(0);
    // worker is all the list had left to delete; the other two are freed by the test.
    EXPECT_EQ(mJournal.deleted, (Names{"worker"}));
    delete held;
    delete heldLater;
}

TEST_F(TTaskTest, RemovedTaskAddedBackInTheSamePassStays) {
    TTaskList list;
    auto* moved = new StepTask("moved", mJournal);
    list.Add(moved);
    list.Add(new StepTask("mover", mJournal, [&, once = true]() mutable {
        if (once) {
            list.Remove(moved);
            // The removal is still pending at this point, and adding the task back must cancel it.
            // The second pass then runs moved once, still ahead of mover.
            list.Add(moved);
        }
        once = false;
        return true;
    }));
    list.RunAll(0);
    mJournal.runs.clear();
    list.RunAll(0);
    EXPECT_EQ(mJournal.runs, (Names{"moved", "mover"}));
}

TEST_F(TTaskTest, RunningTheListFromInsideItsOwnPassIsIgnored) {
    TTaskList list;
    list.Add(new StepTask("a", mJournal, [&] {
        // Were the nested pass carried out, it would step a again, which would start another pass,
        // without end.
        list.RunAll(0);
        return true;
    }));
    list.Add(new StepTask("b", mJournal, [] { return false; }));
    list.RunAll(0);
    EXPECT_EQ(mJournal.runs, (Names{"a", "b"}));
    EXPECT_EQ(mJournal.deleted, (Names{"b"}));
}

// ---- TAnimTask ----

// Records the time of each step; answers false once `stepsLeft` steps are taken (-1 = never).
class StepAnim : public TAnimTask {
public:
    // A null clock means platform time. The default of -1 steps never counts down to 0, so such a
    // task goes on until it is taken out.
    explicit StepAnim(std::shared_ptr<TClock> clock = nullptr, int stepsLeft = -1)
        : TAnimTask(std::move(clock)), mStepsLeft(stepsLeft) {}
    bool Animate() override {
        steps.push_back(GetTime());
        // Only a positive count goes down: 3 answers true, true, false, while -1 stays as it is
        // and keeps answering true.
        if (mStepsLeft > 0) --mStepsLeft;
        return mStepsLeft != 0;
    }
    std::vector<uint32_t> steps;

private:
    int mStepsLeft;
};

// Steps of one update pass (IsReady then Run, as a list does).
size_t Pass(StepAnim& task) {
    // Measured as a difference because a single Run may take several steps when a task catches up.
    const size_t before = task.steps.size();
    if (task.IsReady(0)) task.Run();
    return task.steps.size() - before;
}

TEST_F(TTaskTest, NewAnimTaskIsDueAtOnce) {
    mNow = 4242;
    TTaskList list;
    // Never scheduled, yet its first step must come in the very next pass.
    auto* task = new StepAnim;
    list.Add(task);
    list.RunAll(0);
    EXPECT_EQ(task->steps, (std::vector<uint32_t>{4242}));
}

TEST_F(TTaskTest, ScheduleModesAfterALateRun) {
    constexpr uint32_t T = 10000;
    struct Case {
        int mode;
        uint32_t firstRun;
        std::vector<size_t> stepsPerPass;
        // Negative values are milliseconds left until the next due time.
        int32_t sinceDueAfter;
    };
    // In the first row the task is 350 late: T, T+100, T+200 and T+300 get a step each, one per
    // pass, and the next due time T+400 is 50 away. In the third row the steps for T to T+200 come
    // at once; T+300 is exactly now and waits for the next pass.
    const Case cases[] = {
        {2, T + 350, {1, 1, 1, 1, 0}, -50},  // fixed rate, one step a pass
        {3, T + 350, {4, 0}, -50},           // fixed rate, catches up at once
        {3, T + 300, {3, 1, 0}, -100},       // catching up stops at the due time, not past it
        {3, T + 1000, {10, 1, 0}, -100},     // a second behind is still caught up
        {3, T + 1001, {1, 0}, -100},         // more is not: restart from now
        {2, T + 1500, {1, 0}, -100},
        {3, T + 1500, {1, 0}, -100},
        {1, T + 30, {1, 0}, -100},           // counted from the late step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " first run at T+" + std::to_string(c.firstRun - T));
        mNow = T - 100;
        StepAnim task;
        // The period is also the first delay, so scheduling at T-100 makes T the first due time.
        task.Schedule(100, c.mode);  // due T
        EXPECT_EQ(task.GetTimeSinceDue(), -100);
        mNow = c.firstRun;
        std::vector<size_t> got;
        // Time stands still between these passes, so further steps can come only from periods
        // already missed.
        for (size_t i = 0; i < c.stepsPerPass.size(); ++i) got.push_back(Pass(task));
        EXPECT_EQ(got, c.stepsPerPass);
        EXPECT_EQ(task.GetTimeSinceDue(), c.sinceDueAfter);
    }
}

TEST_F(TTaskTest, ModeZeroRunsOnceDueThenEveryPassUntilFinished) {
    mNow = 1000;
    TTaskList list;
    auto* task = new StepAnim(nullptr, 3);
    // Due at 1000 + 200 = 1200, so the pass at 1199 is one millisecond early.
    task->Schedule(200, 0);
    list.Add(task);
    mNow = 1199;
    list.RunAll(0);
    EXPECT_TRUE(task->steps.empty());
    mNow = 1200;
    list.RunAll(0);
    list.RunAll(0);
    EXPECT_EQ(task->steps, (std::vector<uint32_t>{1200, 1200}));
    list.RunAll(0);  // third step answers false: deleted by the list
    // The task is gone, so its steps can no longer be read; the list's answer has to show the
    // deletion.
    EXPECT_FALSE(list.Remove(task));
}

TEST_F(TTaskTest, DrawPassAndStop) {
    mNow = 500;
    StepAnim task;
    task.Schedule(100, 1);
    EXPECT_FALSE(task.IsReady(1)) << "draw pass needs the draw-pass flag";
    task.SetDrawPass(true);
    EXPECT_TRUE(task.IsReady(1)) << "draw-pass task runs in every draw pass, due or not";
    // The flag does not touch update passes: the due time is 600 and it is still 500.
    EXPECT_FALSE(task.IsReady(0));
    mNow = 600;
    EXPECT_TRUE(task.IsReady(0));

    task.Stop();
    EXPECT_FALSE(task.IsReady(0));
    EXPECT_FALSE(task.IsReady(1)) << "stop clears the draw-pass flag";
    // An unscheduled task answers -1 whatever the time is, so -1 does not mean due in one
    // millisecond here.
    EXPECT_EQ(task.GetTimeSinceDue(), -1);
    mNow = 100000;
    EXPECT_FALSE(task.IsReady(0));
    task.SetDrawPass(true);
    EXPECT_TRUE(task.IsReady(1)) << "the draw pass asks only the flag";
    EXPECT_FALSE(task.IsReady(0));

    task.Schedule(100, 2);  // unscheduled: counted from now even without the from-now flag
    EXPECT_EQ(task.GetTimeSinceDue(), -100);
}

TEST_F(TTaskTest, DueTimeAcrossThePlatformMillisecondWrap) {
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which leaves 0x10 in 32 bits. Comparing now and due as
    // plain 32-bit numbers would call the task due at once.
    mNow = 0xFFFFFFF0ull;
    StepAnim task;
    task.Schedule(0x20, 1);  // due just after the 32-bit wrap
    mNow += 0x1F;
    EXPECT_FALSE(task.IsReady(0));
    mNow += 1;
    EXPECT_TRUE(task.IsReady(0));
}

TEST_F(TTaskTest, PausedClockStopsItsTasks) {
    mNow = 3000;
    auto clock = TClock::Create();
    clock->Resume();
    StepAnim onClock(clock);
    StepAnim onPlatform;
    // Each due time counts on the task's own clock, so the pause below holds back this one only.
    onClock.Schedule(100, 1);
    onPlatform.Schedule(100, 1);

    mNow += 60;
    clock->Pause();
    mNow += 5000;
    EXPECT_EQ(Pass(onClock), 0u) << "time stands still on a paused clock";
    // 60 of the 100 milliseconds had passed before the pause.
    EXPECT_EQ(onClock.GetTimeSinceDue(), -40);
    EXPECT_EQ(Pass(onPlatform), 1u);

    clock->Resume();
    // 60 + 39 = 99 on the clock, one short of due; the next millisecond makes it 100, the time the
    // step records.
    mNow += 39;
    EXPECT_EQ(Pass(onClock), 0u);
    mNow += 1;
    EXPECT_EQ(Pass(onClock), 1u);
    EXPECT_EQ(onClock.steps, (std::vector<uint32_t>{100}));
}

TEST_F(TTaskTest, MovingToAnotherClockKeepsTimeLeft) {
    mNow = 800;
    auto clock = TClock::Create();
    clock->Resume();
    // Far from the platform's 800, so the due time of 900 cannot be carried over as a number; it
    // has to become 50100 to keep 100 left.
    clock->SetTime(50000);
    StepAnim task;  // platform time
    task.Schedule(100, 1);
    task.SetClock(clock);
    EXPECT_EQ(task.GetTimeSinceDue(), -100);
    mNow += 99;
    EXPECT_FALSE(task.IsReady(0));
    mNow += 1;
    EXPECT_TRUE(task.IsReady(0));

    task.Stop();
    task.SetClock(nullptr);
    EXPECT_EQ(task.GetTimeSinceDue(), -1) << "an unscheduled task stays unscheduled";
}

// A fade: progress from 0 to 1 over its duration on its clock, then done.
class FadeTask : public TAnimTask {
public:
    // The base class is built first, with the clock, so mStart already reads this fade's own time.
    FadeTask(std::shared_ptr<TClock> clock, uint32_t duration, std::vector<float>& seen)
        : TAnimTask(std::move(clock)), mStart(GetTime()), mDuration(duration), mSeen(seen) {
        Schedule(0, 1);  // every update pass
    }
    bool Animate() override {
        // The cap makes a late step end on exactly 1. It also covers the end test below, since
        // progress never passes 1.
        const float progress = std::min(1.0f, static_cast<float>(GetTime() - mStart) / static_cast<float>(mDuration));
        mSeen.push_back(progress);
        return progress < 1.0f;
    }

private:
    uint32_t mStart;
    uint32_t mDuration;
    // The readings are kept outside the task because the list deletes it right after its last
    // step.
    std::vector<float>& mSeen;
};

TEST_F(TTaskTest, AnimTaskProgressesFromZeroToOneOnItsClock) {
    auto clock = TClock::Create();
    clock->Resume();
    std::vector<float> seen;
    TTaskList list;
    auto* fade = new FadeTask(clock, 1000, seen);
    list.Add(fade);

    list.RunAll(0);
    mNow += 250;
    list.RunAll(0);
    clock->Pause();  // a modal above: the fade holds
    mNow += 10000;
    list.RunAll(0);
    clock->Resume();
    // The third turn reaches 250 + 750 = 1000 and finishes the fade, so the fourth runs an empty
    // list and adds no reading.
    for (int i = 0; i < 4; ++i) {
        mNow += 250;
        list.RunAll(0);
    }
    // Still stepped while paused (period 0 is due every pass), but the progress held.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_FALSE(list.Remove(fade)) << "finished at 1 and deleted";
}

} // namespace
