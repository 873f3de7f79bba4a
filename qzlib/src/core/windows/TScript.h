#pragma once

#include <lua.hpp>

#include <memory>
#include <vector>

#include "core/foundation/TAnimTask.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/windows/TLuaBudget.h"
#include "core/windows/TLuaMemory.h"

namespace OC50 {

class TLuaObjectWrapper;
class TLuaTable;
class TLuaThread;

// What a state gets when it is made, for good: the budget of every run on it (TLuaBudget) and
// the most memory it may hold (TLuaMemory), with its owner's name (a constant text) for the
// line that says so. Each owner gives its own; these are the engine's.
struct TScriptLimits {
    static constexpr long kInstructions = 20000000;
    static constexpr std::size_t kMemoryCap = std::size_t{128} << 20;

    TScriptLimits() { budget.instructions = kInstructions; }
    TLuaBudget::TOptions budget;
    std::size_t memoryCap = kMemoryCap;
    const char* owner = "TScript";
};

// A Lua state that runs Lua text, files and functions, and a timed task that resumes the one
// coroutine a run may start (a run answering a function). A native function that waits ends
// with `return lua_yield(L, n)`; the task resumes the coroutine at every update pass while it
// stays suspended. Code always runs on the script's own state, never on a suspended coroutine.
class TScript : public TAnimTask {
public:
    // The most a script's load or loadstring compiles at once. A reader function's pieces are
    // gathered in Lua first, so no script runs inside the parser.
    static constexpr long kMaxLoadBytes = 1024 * 1024;
    // The engine's default package path.
    static constexpr const char* kDefaultPackagePath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";

    // Null: a new state with the libraries every script state offers (OpenScriptLibraries), the
    // engine's globals and the limits; the JIT is off for good. A state: runs on it (a coroutine
    // of a state that a script made shares that script's globals and limits).
    explicit TScript(lua_State* state = nullptr, const TScriptLimits& limits = TScriptLimits());
    ~TScript() override;

    // The timed step: resumes the coroutine; unschedules once it is no longer suspended.
    bool Animate() override;
    // Offers the function on top of the own state's stack for deferred running while the
    // coroutine is suspended. A plain script pops it and answers false (it runs at once).
    virtual bool InjectFunction();
    // Resumes the coroutine with nargs values pushed on GetLuaState(); answers the Lua status
    // (LUA_YIELD again, 0 finished, else an error, which is logged with a traceback).
    virtual int Resume(int nargs);
    virtual bool IsThread() const;

    // The state of the innermost running coroutine, else the own state. Values for Resume
    // and the stack helpers live here.
    lua_State* GetLuaState() const;
    // The state code runs on: the state this script (or the script owning the coroutine) made.
    lua_State* GetOwnState() const { return mRoot; }
    // The script that made the state L belongs to, or null.
    static TScript* FromState(lua_State* L);

    // Runs the first `length` bytes of a Lua text (-1: all). A failure is reported (ReportError)
    // as "Lua Error: %s\n\twhen parsing" or "... when running". The stack is left as it was.
    void DoLuaString(const TString& code, int length = -1);
    // Runs a Lua text as one chunk on the own state at once, even while the coroutine waits
    // (nothing is handed to it, so a wait inside the text is a Lua error). Errors are logged as
    // DoLuaString logs them; false after one.
    bool RunChunk(const TString& code);
    // Runs the engine's own Lua text (functions it puts between a script and the natives: the
    // window types, the console's chain) at once under that chunk name, marked as the engine's
    // (TLuaBudget::MarkLibraryChunk): a budget spent inside it names the script's line that
    // called in, not the engine's. A failure is ignored.
    void RunEngineText(const TString& code, const char* name);
    // Runs a Lua file (text only; read through the engine's file layer). False: missing file,
    // compile error (logged through _ALERT) or run error (reported).
    bool DoLuaFile(const TString& file);
    // Calls the function on top of GetLuaState()'s stack without arguments, protected; leaves
    // one result on the own state, or the error's text. A function result becomes the script's
    // coroutine and starts at once. Answers the Lua status.
    int RunFunction();

    // Calls the function below the nargs arguments on top of L (the own state, or a coroutine
    // that is running), protected, for nresults results. A failure is reported as "Lua Error:
    // <message>\n\twhen <phase>" (ReportError) and leaves nothing; with budgetGoesOn, a failure
    // of a run past its instruction budget is not reported: the caller hands the error on.
    // Answers the Lua status.
    static int CallProtected(lua_State* L, int nargs, int nresults, const TString& phase, bool budgetGoesOn = false);
    // "Lua Error: <message>\n\twhen <phase>".
    static TString ErrorReport(const TString& message, const TString& phase);
    // Writes the log line, followed by the traceback when there is one, and hands the report's
    // text to the global LuaErrorMessage of L's state when that is defined (the console chains
    // it). L must be the own state or a running coroutine.
    static void ReportError(lua_State* L, const TString& text, const TString& logLine, const TString& traceback);
    // The message handler of the host's protected calls: answers the message as text, so the
    // report after the call has it, and keeps the traceback, which is gone by then.
    static int MessageHandler(lua_State* L);
    // An error value as text: a string or a number itself, else "(error object is a <type> value)".
    static TString ErrorText(lua_State* L, int index);
    // The traceback the host's message handler kept of the last failure (emptied).
    static TString TakeTraceback(lua_State* L);

    bool IsYielded() const;
    // Whether L is the coroutine this script is resuming right now: a native wait yields only
    // then, since a yield elsewhere would not come back through this script's task.
    bool IsInOwnCoroutine(lua_State* L) const;

    // Wrappers handed over here are deleted at the next run or resume of any script of the
    // state (they belong to the script that made the state).
    void AddWrapper(TLuaObjectWrapper* wrapper);
    void ReleaseWrappers();

    // Stack helpers on GetLuaState(); an empty stack answers the neutral value.
    double PopNumber();
    TString PopString();
    // The table on top: entries 1-4 are red, green, blue, alpha (missing or non-numeric
    // ones 0). Popped.
    TColor PopColor();
    static TColor PopColor(lua_State* L);
    // The value on top as a boolean: nil false, a number true unless 0, a string or any other
    // type false (logged). Popped.
    bool PopBool();
    static bool PopBool(lua_State* L);
    void SetGlobalString(const TString& name, const TString& value);
    // A handle on the global of that name when it is a table, else null; the stack is left as
    // found.
    std::unique_ptr<TLuaTable> GetGlobalTable(const TString& name);

    const TString& GetPackagePath() const { return mPackagePath; }

    std::size_t GetMemoryUsed() const { return mMemory ? mMemory->GetUsed() : 0; }
    TLuaBudget* GetInstructionBudget() const { return mBudget.get(); }

protected:
    // A coroutine on the own state, with the JIT settings of this run.
    TLuaThread* CreateThread();

private:
    void Init();
    // Reports the error text on top of L as DoLuaString's failure in that phase.
    static void ReportFailure(lua_State* L, const char* phase, const TString& code);
    int RunOnOwnState();
    void SetPackagePath(const TString& path);

    // Declared first: it outlives the state, which is closed in the destructor's body.
    std::unique_ptr<TLuaMemory> mMemory;
    lua_State* mState = nullptr;  // own state, or the coroutine for a TLuaThread
    lua_State* mRoot = nullptr;   // the state code runs on
    bool mOwnsState = false;
    std::unique_ptr<TLuaThread> mRunningThread;
    std::vector<std::unique_ptr<TLuaObjectWrapper>> mWrappers;
    TString mPackagePath;
    // Reset before the state closes, so wrappers that outlive the script leave Lua alone.
    std::shared_ptr<lua_State*> mStateLife;
    std::unique_ptr<TLuaBudget> mBudget;

protected:
    bool mResuming = false;  // inside lua_resume of this coroutine

    friend class TLuaObjectWrapper;
};

// Whether the setting "nojit" is on (read once per run). Script states run without the JIT and
// its library whatever it says.
bool IsLuaJitDisabled();

} // namespace OC50
