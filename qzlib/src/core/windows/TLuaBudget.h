#pragma once

#include <lua.hpp>

#include <chrono>
#include <string>

#include "platform/os/os_clock.h"

namespace OC50 {

// An instruction budget for one Lua state. Each run the host starts on the state (a call on
// it, a resume of one of its coroutines) may run this many Lua instructions; runs nested inside
// a run share its budget. Past the budget the count hook raises a Lua error naming the script's
// file and line. After a grace for the script's own clean-up every further instruction raises,
// so a pcall in the script cannot keep it going; the host's own boundary may grant the grace
// once more (Forgive) where the script goes back to waiting.
//
// The hook also fires at every call, which counts as an instruction: a chain of calls between
// native functions (a "__tostring" that is tostring) runs no Lua instruction at all. At each
// call and count it measures the C stack: a recursion through native functions (a gsub callback
// that calls gsub, coroutines resumed inside coroutines) is stopped with "C stack overflow", a
// plain Lua error, once a run has taken kScriptStackBytes of it or the thread's stack is within
// kStackMargin of its end, long before the process would die of it.
//
// One instruction can cost milliseconds (comparing or joining strings of megabytes), so a run
// also has a time limit: the hook reads the thread's clock whenever a millisecond has passed and
// ends a run past it with its own error ("ran past its time"). The time natives take counts: of
// one call of the engine's natives up to a tenth of the limit (TLuaNativeClock), the rest being
// the engine's (one long load); Lua a native calls is script time. table.sort compares through
// a native the hook sees, so a sort's comparisons count too. Every log line written while a run
// is open, the natives' too, passes the run's allowance (kLogLinesPerRun); one line at the run's
// end says how many were left out.
//
// Runs are bounded per frame too: every outermost run the host starts while a frame is open
// (TFrame: a message delivered, a keyframe, an effect, an error hook, the asset lists it loads,
// the collection it causes) draws on one allowance of script time, the time limit. A run begins
// with what is left of it (a run of another state begins with what is left of the run around
// it), and work that can wait (messages, a coroutine's timer) waits for the next frame once the
// frame's allowance is spent. What cannot wait (a keyframe, an effect's update, the report of a
// failure) shares a headroom of a quarter of the limit past it, so the runs of a frame that a
// script spent still run; once that is spent too a run ends with the budget's line at once. A
// frame's scripts spend at most the allowance, the headroom and a run's grace.
//
// A count hook never fires inside JIT-compiled code: the state runs with the JIT off and
// without the "jit" library, which could switch it on again. Nor does it fire in a message
// handler called while the budget's error unwinds: the state's xpcall calls its handler once
// the call has unwound. Main thread only.
class TLuaBudget {
public:
    // What the native frames of one run may take (an error unwinding a deep native recursion
    // takes time that grows faster than its depth), and what is always left to the thread for
    // the error's handler and report.
    static constexpr long kScriptStackBytes = 512 * 1024;
    static constexpr long kStackMargin = 256 * 1024;

    // A run's log lines past this many are left out.
    static constexpr long kLogLinesPerRun = 100;

    // What a run may take, the engine's natives apart; process-wide (a test sets it lower).
    static void SetTimeLimit(std::chrono::milliseconds limit);
    static std::chrono::milliseconds GetTimeLimit();

    // One frame of the main loop (or one delivery pass outside it). Scopes nest: the outermost
    // opens the frame's allowance.
    class TFrame {
    public:
        TFrame();
        ~TFrame();
        TFrame(const TFrame&) = delete;
        TFrame& operator=(const TFrame&) = delete;

    private:
        bool mOpened = false;
    };
    // Whether the open frame has spent its allowance: what can wait for the next frame waits.
    static bool FrameSpent();
    // The scripts' time of the open frame so far, the open run's included; 0 outside a frame.
    static qzos::ThreadCpuClock::duration FrameScriptTime();
    // The headroom past a frame's allowance for the runs that cannot wait, and the time a run's
    // grace may take.
    static std::chrono::milliseconds Headroom();

    struct TOptions {
        long instructions = 0;
        int hookEvery = 1000;
        // Instructions allowed after the first raise; 0: every instruction raises at once.
        long grace = 0;
        // The error's text after "file:line: "; "%ld" stands for the budget.
        const char* message = "script ran %ld instructions without waiting";
        // The same when the run's time ended it.
        const char* timeMessage = "script ran past its time";
        // Run at every hook call, before the count (a fuzz harness's memory limit); may raise.
        void (*extraCheck)(lua_State* L) = nullptr;
    };

    // Installs the hook on the state, switches its JIT off for good, replaces its xpcall and
    // registers the budget in the state; the budget must outlive every run on the state and go before the state closes.
    TLuaBudget(lua_State* L, const TOptions& options);
    ~TLuaBudget();
    TLuaBudget(const TLuaBudget&) = delete;
    TLuaBudget& operator=(const TLuaBudget&) = delete;

    // Pushes the interpreter's own xpcall, which calls its handler where the error is raised (the
    // host's handlers that grant the grace need that), or nil on a state without a budget.
    static void PushRawXpcall(lua_State* L);
    // The budget of the state L (any of its threads) belongs to, or null.
    static TLuaBudget* Of(lua_State* L);
    // A chunk of the engine's own Lua that scripts call into (the dialog library), by the name it
    // was loaded under: a budget that runs out inside it names the script's line that called in.
    static void MarkLibraryChunk(lua_State* L, const char* chunkName);

    // One run the host starts. With no budget on the state it does nothing.
    class TRun {
    public:
        explicit TRun(lua_State* L);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;
        // Whether this run (with the runs inside it) ran past the budget; on its time.
        bool Spent() const;
        bool SpentOnTime() const { return mBudget && mBudget->SpentOnTime(); }
        // Log lines this run has left out so far.
        long LogLinesLeftOut() const;

    private:
        lua_State* mState;
        TLuaBudget* mBudget;
        TLuaBudget* mOuterOpen = nullptr;
        // The outermost run of the thread: its time is the frame's.
        bool mOutermost = false;
        class TLuaMemory* mMemory;
        int mEngineWork = 0;
        int mNativeDepth = 0;
    };

    bool IsSpent() const { return mSpent; }
    // How many outermost runs of any budget on this thread have ended past their budget or
    // writing past their lines: a host that sees it change over a call of its own (a keyframe
    // whose asset list ran out) passes that call over after.
    static long FaultyRunsEnded();
    // Whether the run's time, not its count, spent it.
    bool SpentOnTime() const { return mSpent && mPastTime; }
    // The host has reported how its run ended (or the run ended as it should): a run past its
    // budget whose error the script's own pcall caught is named by a line of its own otherwise,
    // written when the next run begins, the frame ends or the budget goes.
    static void RunReported(lua_State* L);
    // Whether the last run ended because the run around it (of another state) or the frame had
    // spent the time: that run's line says so, and the host need not report this one.
    bool EndedForOuter() const { return mEndedForOuter; }
    // The state's script was named as writing past its lines before: from now on its runs
    // write none, and no closing line says so again.
    void SilenceLog() { mLogSilenced = true; }
    // The run is past its budget and the host has caught the error where the script goes back
    // to waiting: a fresh grace for getting there, once a run.
    void Forgive();
    // A message handler for the engine's own Lua that catches a failure to clean up and raise it
    // again (a dialog file's modal popped, a file a script runs): past the budget, a fresh grace
    // (Forgive) for the clean-up and for the caller's own protected call, which may then go on.
    // Answers the error as it is. To be called by the interpreter's own xpcall (PushRawXpcall),
    // where the error is raised.
    static int CleanUpGrace(lua_State* L);
    // The run is past its budget and its error was caught where the script cannot see it (a
    // deferred native's call): the next instruction the script runs raises it again, and the
    // grace counts afresh, once a run; a second time every instruction raises.
    void RaiseAgain();
    // The run's time is spent inside a run of another state it started: its next instruction
    // raises the time's error.
    void SpendOnTime();
    long GetInstructions() const { return mOptions.instructions; }
    // Work a native function did for the script (a pattern search's steps) counted as that many
    // instructions; raises as the hook does once the budget is spent.
    void Charge(lua_State* L, long instructions);
    // Once a run, where a run on a state within an eighth of its cap is (the budget's hook, and
    // the message handlers where a refusal is raised): the line of a state kept full names it.
    static void NoteWhereFilled(lua_State* L);

private:
    static void Hook(lua_State* L, lua_Debug* ar);
    void Count(lua_State* L, long instructions);
    // Raises "C stack overflow" on L when the native stack is past what a run may take.
    void CheckStack(lua_State* L, const char* here);
    void RaiseAlways();
    // Raises the budget's error on L (does not return).
    void Raise(lua_State* L);
    void Arm(int every);
    void Reset();
    // The run's time so far, the engine's natives apart.
    qzos::ThreadCpuClock::duration Elapsed() const;
    // Elapsed, read again once a millisecond has passed on the wall clock (the thread's clock
    // costs more than a call to read, the wall clock little): a run passes its limit by no more
    // than that and one instruction.
    qzos::ThreadCpuClock::duration ClockedElapsed();
    // The log gate: a line written while a run of this thread is open counts against it.
    static bool AllowLine();

    lua_State* mState;
    TOptions mOptions;
    long mRun = 0;         // instructions of the current run
    std::string mWhere;    // "file:line: " where the run's budget ran out
    long mGraceLeft = 0;   // after the first raise
    bool mSpent = false;
    bool mForgiven = false;
    bool mRaisingAlways = false;
    bool mRaiseOnce = false;
    bool mRaisedAgain = false;
    int mDepth = 0;
    const char* mStackBase = nullptr;  // where the outermost run began
    qzos::ThreadCpuClock::duration mScriptAtStart{};
    // What this run may take: the time limit, or what is left of the frame's allowance.
    qzos::ThreadCpuClock::duration mLimit{};
    bool mNested = false;         // the run began inside a run of another state
    bool mEndedForOuter = false;
    bool mReported = false;       // the host reported a failure of the run while it was open
    qzos::ThreadCpuClock::duration mLastElapsed{};
    std::chrono::steady_clock::time_point mLastRead;
    bool mPastTime = false;
    qzos::ThreadCpuClock::duration mSpentAfter{};  // the run's time when it was spent
    long mLogLines = 0;
    long mLogLinesLeftOut = 0;
    bool mLogSilenced = false;
};

} // namespace OC50
