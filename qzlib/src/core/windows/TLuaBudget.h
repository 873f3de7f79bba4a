#pragma once

#include <lua.hpp>

#include <string>

namespace OC50 {

// An instruction budget for one Lua state. Each run the host starts on the state (a call on
// it, a resume of one of its coroutines) may run this many Lua instructions; runs nested inside
// a run share its budget. Past the budget the count hook raises a Lua error naming the script's
// file and line. After a grace for the script's own clean-up every further instruction raises,
// so a pcall in the script cannot keep it going; the host's own boundary may grant the grace
// once more (Forgive) where the script goes back to waiting.
//
// A count hook never fires inside JIT-compiled code: the state runs with the JIT off and
// without the "jit" library, which could switch it on again. Nor does it fire in a message
// handler called while the budget's error unwinds: the state's xpcall calls its handler once
// the call has unwound. Main thread only.
class TLuaBudget {
public:
    struct TOptions {
        long instructions = 0;
        int hookEvery = 1000;
        // Instructions allowed after the first raise; 0: every instruction raises at once.
        long grace = 0;
        // The error's text after "file:line: "; "%ld" stands for the budget.
        const char* message = "script ran %ld instructions without waiting";
        // Run at every hook call, before the count (a fuzz harness's memory limit); may raise.
        void (*extraCheck)(lua_State* L) = nullptr;
    };

    // Installs the hook on the state, switches its JIT off for good, replaces its xpcall and
    // registers the budget in the state; the budget must outlive every run on the state and go before the state closes.
    TLuaBudget(lua_State* L, const TOptions& options);
    ~TLuaBudget();
    TLuaBudget(const TLuaBudget&) = delete;
    TLuaBudget& operator=(const TLuaBudget&) = delete;

    // The budget of the state L (any of its threads) belongs to, or null.
    static TLuaBudget* Of(lua_State* L);

    // One run the host starts. With no budget on the state it does nothing.
    class TRun {
    public:
        explicit TRun(lua_State* L);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;
        // Whether this run (with the runs inside it) ran past the budget.
        bool Spent() const;

    private:
        TLuaBudget* mBudget;
    };

    bool IsSpent() const { return mSpent; }
    // The run is past its budget and the host has caught the error where the script goes back
    // to waiting: a fresh grace for getting there, once a run.
    void Forgive();
    long GetInstructions() const { return mOptions.instructions; }

private:
    static void Hook(lua_State* L, lua_Debug* ar);
    void Count(lua_State* L);
    void RaiseAlways();
    // Raises the budget's error on L (does not return).
    void Raise(lua_State* L);
    void Arm(int every);
    void Reset();

    lua_State* mState;
    TOptions mOptions;
    long mRun = 0;         // instructions of the current run
    std::string mWhere;    // "file:line: " where the run's budget ran out
    long mGraceLeft = 0;   // after the first raise
    bool mSpent = false;
    bool mForgiven = false;
    bool mRaisingAlways = false;
    int mDepth = 0;
};

} // namespace OC50
