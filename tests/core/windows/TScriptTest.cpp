// The Lua host: globals of a new state, runs of text and files, the coroutine a run starts and
// the waits it may make, errors and their reports, wrappers.
#include "core/windows/TScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/foundation/TAssetManager.h"
#include "core/foundation/TTaskList.h"
#include "core/shell/TSettings.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaTable.h"
#include "core/windows/TScriptCode.h"
#include "core/windows/lua_binding.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

// The value of a Lua expression as text, evaluated on the script's own state.
std::string Eval(TScript& script, const std::string& expression) {
    // Evaluation uses the script's own state rather than the coroutine's, so a test can read
    // globals while the coroutine is suspended without disturbing it.
    return qztest::EvalLua(script.GetOwnState(), expression);
}

// Native functions a script calls: a wait that ends in a tail yield, and one that calls back
// into Lua (a yield below it cannot work).
class Natives : public TLuaBindable {
public:
    // Scripts find the two members as the globals Wait and CallBack. Create this before the first
    // run that calls either name.
    explicit Natives(TScript& script) : mScript(script) {
        lua_State* L = script.GetOwnState();
        LuaBindMember(L, "Wait", this, &Natives::Wait);
        LuaBindMember(L, "CallBack", this, &Natives::CallBack);
    }

    // The state check comes before the counter, so a refused call raises a Lua error and leaves
    // waits unchanged. lua_yield has to be the returned expression: its result tells Lua to
    // suspend the coroutine, and nothing in this function runs after it. Zero values are yielded.
    int Wait(lua_State* L) {
        if (!mScript.IsInOwnCoroutine(L)) return luaL_error(L, "Wait outside the script's coroutine");
        ++waits;
        return lua_yield(L, 0);
    }

    // Calls a copy of argument 1 through lua_call, which puts a native frame between the coroutine
    // and the Lua function. A Wait below that frame raises an error instead of suspending. No
    // results are kept, and an error in the callee passes straight through because the call is
    // unprotected.
    int CallBack(lua_State* L) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 0);
        return 0;
    }

    // Counts accepted waits only, so tests can tell how far a coroutine got.
    int waits = 0;

private:
    // Held by reference, so the script has to be declared before this object and outlive it.
    TScript& mScript;
};

// Counts resumes by overriding the virtual Resume and then handing on to the base. The first start
// of a coroutine counts as well as the later update passes, so a coroutine with three waits
// reaches 4: one start and three continuations.
class CountingScript : public TScript {
public:
    int Resume(int nargs) override {
        ++resumes;
        return TScript::Resume(nargs);
    }
    int resumes = 0;
};

// Runs update passes the way the platform's task list does.
class UpdateLoop {
public:
    // The script is registered here and removed in the destructor, so a loop declared after its
    // script is gone before the script is. Tests without a loop use this to keep a coroutine
    // waiting, since nothing then drives it on.
    explicit UpdateLoop(TScript& script) : mScript(script) { mTasks.Add(&script); }
    ~UpdateLoop() { mTasks.Remove(&mScript); }
    // Copying is ruled out because the registration belongs to one object, whose destructor undoes
    // it.
    UpdateLoop(const UpdateLoop&) = delete;
    UpdateLoop& operator=(const UpdateLoop&) = delete;
    void Pass() { mTasks.RunAll(0); }

private:
    TScript& mScript;
    TTaskList mTasks;
};

// Both helpers are fixture members, so they exist before the scripts a test creates and outlive
// them. The log gathers text over the whole test, which is why the table-driven tests remember its
// length before each case and look only at what was added.
class TScriptTest : public testing::Test {
protected:
    qztest::LogCapture log;
    qztest::MemoryFiles files;
};

TEST_F(TScriptTest, NewStateHasTheEngineGlobalsAndLibraries) {
    TScript script;
    EXPECT_EQ(Eval(script, "type(_SCRIPT)"), "userdata");
    lua_getglobal(script.GetOwnState(), "_SCRIPT");
    // The global holds the address of the TScript object itself, so native code can get from a Lua
    // state back to its host.
    EXPECT_EQ(lua_touserdata(script.GetOwnState(), -1), &script);
    lua_pop(script.GetOwnState(), 1);
    for (const char* name : {"_ALERT", "DebugOut", "toparams", "DumpTable", "Dumptable", "_Internal_DumpEntry",
                             "_Internal_DumpTable", "GetClosure", "dofile", "loadfile"})
        EXPECT_EQ(Eval(script, std::string("type(") + name + ")"), "function") << name;
    // Templates are tried from left to right, with the module name put in place of the question
    // mark. The order decides which file wins when several match.
    EXPECT_EQ(Eval(script, "package.path"), "?.lua;scripts/?.lua;../?.lua;../../?.lua");
    EXPECT_EQ(script.GetPackagePath(), TString(TScript::kDefaultPackagePath));
    // Only the libraries every script state offers; the jit library never, "nojit" or not.
    EXPECT_EQ(Eval(script, "tostring(jit)"), "nil");
    // Five libraries, so the word "table" is expected five times in a row.
    EXPECT_EQ(Eval(script, "type(string) .. type(table) .. type(package) .. type(coroutine) .. type(math)"),
              "tabletabletabletabletable");
    EXPECT_EQ(Eval(script, "tostring(io) .. tostring(os) .. tostring(ffi) .. tostring(debug)"), "nilnilnilnil");
    EXPECT_FALSE(script.IsThread());
    EXPECT_EQ(script.GetTimeSinceDue(), -1);  // unscheduled until a coroutine starts
}

TEST_F(TScriptTest, NoJitLeavesTheJitLibraryOut) {
    // The setting and the JIT switch would affect other tests in this process, so the body runs in
    // a child process. The threadsafe style starts the test binary afresh for it instead of going
    // on from a fork. The outcome travels back only as the exit code. The waits add up to 2: one
    // when the coroutine starts and one under pcall in the first pass; the second pass lets it
    // finish and set done.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TSettings::SetSetting("nojit", "1");
            TScript script;
            Natives natives(script);
            UpdateLoop loop(script);
            script.DoLuaString("return function() Wait() pcall(Wait) done = true end");
            loop.Pass();
            loop.Pass();
            const bool ok = IsLuaJitDisabled() && Eval(script, "jit") == "nil" && Eval(script, "done") == "true" &&
                            natives.waits == 2;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A function's globals are the script's to change; a thread's are the engine's too.
TEST_F(TScriptTest, SetfenvGivesFunctionsGlobalsButNeverAThread) {
    TScript script;
    script.DoLuaString("x = 'global' function f() setfenv(1, { x = 'own' }) return x end "
                       "function g() return x end setfenv(g, { x = 'given' })");
    // Level 1 is the running function, so f swaps its own environment before it reads x. The
    // global x stays as it was, which the later checks rely on.
    EXPECT_EQ(Eval(script, "f()"), "own");
    EXPECT_EQ(Eval(script, "g()"), "given");
    EXPECT_EQ(Eval(script, "getfenv(g).x .. getfenv(0).x"), "givenglobal");
    // Level 0 means the thread's globals. The list reaches it in several ways: as the number, as a
    // string that converts to it, as a fraction that truncates to it, as a NaN, and from inside
    // another coroutine. A check that only compared the argument with 0 would miss some of them.
    const char* refused[] = {"setfenv(0, {})", "setfenv('0', {})", "setfenv(0.5, {})", "setfenv(0/0, {})",
                             "coroutine.wrap(function() setfenv(0, {}) end)()"};
    for (const char* code : refused) {
        SCOPED_TRACE(code);
        script.DoLuaString(code);
        // A short one-line chunk is named after its own source, so the expected message contains
        // the code that was run.
        EXPECT_TRUE(log.Contains(std::string("[string \"") + code + "\"]:1: setfenv: a script cannot replace the "
                                 "globals of its thread")) << log.Text();
        EXPECT_EQ(Eval(script, "x"), "global");
    }
}

TEST_F(TScriptTest, ToParamsAndGetClosureKeepEachCallsArguments) {
    TScript script;
    // toparams answers t[1] .. t[#t]; a nil inside that range comes out as nil.
    script.DoLuaString("local t = { 1, 2, 3, 4 } t[2] = nil local a, b, c, d = toparams(t) "
                       "n = select('#', toparams(t)) second = b fourth = d none = select('#', toparams(5))");
    // The count is 4 and not 3, because the nil at t[2] still takes up a place. That keeps the 4
    // in fourth position. An argument that is not a table gives no values at all, hence "0" below.
    EXPECT_EQ(Eval(script, "n"), "4");
    EXPECT_EQ(Eval(script, "second"), "nil");
    EXPECT_EQ(Eval(script, "fourth"), "4");
    EXPECT_EQ(Eval(script, "none"), "0");

    // Two closures made before either runs each keep their own arguments, trailing nil included.
    script.DoLuaString("seen = {} local function record(...) seen[#seen + 1] = select('#', ...) .. ':' .. "
                       "tostring((...)) .. ',' .. tostring((select(2, ...))) end "
                       "local first = GetClosure(record, 1, nil) local second = GetClosure(record, 2, 'x') "
                       "first() second()");
    // The text reads count, first argument, second argument. "2:1,nil" shows that the trailing nil
    // was stored and counted; a closure that used the table length would pass one argument.
    EXPECT_EQ(Eval(script, "seen[1]"), "2:1,nil");
    EXPECT_EQ(Eval(script, "seen[2]"), "2:2,x");
    EXPECT_EQ(Eval(script, "args"), "nil");  // no global is left behind
}

TEST_F(TScriptTest, DoLuaStringLeavesTheStackAsFound) {
    // The cases cover a plain run, returned values that must be dropped, a returned function that
    // starts a coroutine, a run-time error and a compile error. Plain chunks follow the failures
    // to show that the state can still be used.
    const char* cases[] = {"x = 1", "return 5", "return nil, 2, 3", "return function() end",
                           "error('run-time')", "x = = 1", "return 1", "x = 1"};
    TScript script;
    lua_State* L = script.GetOwnState();
    // The marker sits at index 1 for the whole loop. A run that leaves a value behind raises the
    // stack height, and one that pops too much takes the marker away.
    lua_pushstring(L, "sentinel");
    for (const char* code : cases) {
        SCOPED_TRACE(code);
        script.DoLuaString(code);
        ASSERT_EQ(lua_gettop(L), 1);
        EXPECT_STREQ(lua_tostring(L, 1), "sentinel");
    }
    // A length runs only that many bytes.
    script.DoLuaString("y = 12345", 5);
    // The first five bytes of "y = 12345" are "y = 1", so y becomes 1 and the remaining digits are
    // not read.
    EXPECT_EQ(Eval(script, "y"), "1");
}

TEST_F(TScriptTest, ErrorsAreLoggedAndCompileErrorsReachLuaErrorMessage) {
    TScript script;
    // The hook collects its messages in a table, so the test can check both how often it was
    // called and the exact text.
    script.DoLuaString("reported = {} function LuaErrorMessage(text) reported[#reported + 1] = text end");

    script.DoLuaString("x = = 1");
    // The log and the hook get different texts. The log line has the DoLuaString prefix and the
    // source after "when parsing"; the text given to LuaErrorMessage has no prefix and ends at
    // "when parsing".
    EXPECT_TRUE(log.Contains("DoLuaString Lua Error: [string \"x = = 1\"]:1: unexpected symbol near '='\n\twhen "
                             "parsing x = = 1"));
    EXPECT_EQ(Eval(script, "#reported"), "1");
    EXPECT_EQ(Eval(script, "reported[1]"), "Lua Error: [string \"x = = 1\"]:1: unexpected symbol near '='\n\twhen parsing");

    // A run-time error is reported the same way, with the chunk, the line and, in the log, the
    // traceback the message handler kept.
    script.DoLuaString("local a = 1\nerror('boom')");
    EXPECT_TRUE(log.Contains("DoLuaString Lua Error: [string \"local a = 1...\"]:2: boom\n\twhen running local a = 1\n"
                             "error('boom')\nstack traceback:\n\t[C]: in function 'error'"))
        << log.Text();
    EXPECT_EQ(Eval(script, "#reported"), "2");
    EXPECT_EQ(Eval(script, "reported[2]"), "Lua Error: [string \"local a = 1...\"]:2: boom\n\twhen running");

    // A hook that fails itself is reported, not fatal.
    script.DoLuaString("function LuaErrorMessage(text) error('hook broke') end");
    // The compile error makes the host call the hook, which then raises an error of its own. That
    // second error has to be caught and logged, or it would escape with no protected call around
    // it.
    script.DoLuaString("y = = 2");
    EXPECT_TRUE(log.Contains("hook broke"));
    // A script that replaced _ALERT with a non-function still gets its errors logged.
    script.DoLuaString("_ALERT = 5");
    script.DoLuaString("error('still logged')");
    EXPECT_TRUE(log.Contains("Lua Error: [string \"error('still logged')\"]:1: still logged"));
}

TEST_F(TScriptTest, StrictGlobalsDoNotBreakTheHost) {
    // A script that makes reading or writing undeclared globals an error: the host's own
    // look-ups (LuaErrorMessage, GetClosure, package) and bindings must not raise outside a
    // protected call.
    files.Add("scripts/strictmod.lua", "return 1\n");
    TScript script;
    // The bindings and the waiting coroutine are set up before the globals become strict, so the
    // later steps show the host at work on a state that is already strict.
    Natives natives(script);
    script.DoLuaString("return function() Wait() end");
    // Both metamethods fire only for names missing from _G. Host code therefore has to use raw
    // access for names that may be absent. Error level 2 blames the line that touched the name,
    // not the metamethod.
    script.DoLuaString("setmetatable(_G, { __index = function(_, k) error('undeclared ' .. k, 2) end, "
                       "__newindex = function(_, k) error('undeclared ' .. k, 2) end })");
    script.DoLuaString("x = = 1");  // compile error: looks up LuaErrorMessage
    script.DoLuaString("local y = 1");  // runs while the coroutine waits: uses GetClosure
    // This creates a new global on the strict table; an ordinary assignment would run __newindex
    // and raise an error outside a protected call.
    LuaBindMember(script.GetOwnState(), "LateBinding", &natives, &Natives::Wait);
    script.DoLuaString("require('strictmod')");
    // The counter-check: script code still hits the strict rule, so the quiet runs above did not
    // pass merely because the metatable had no effect.
    script.DoLuaString("local z = undeclaredName");
    EXPECT_TRUE(log.Contains("Lua Error: [string \"local z = undeclaredName\"]:1: undeclared undeclaredName"));
    EXPECT_TRUE(script.IsYielded());
}

TEST_F(TScriptTest, CoroutineWaitsThroughNativeYieldsOncePerUpdatePass) {
    // The file counts one step before its wait and one after it. With the step the coroutine takes
    // at the start, steps ends at 3 only if dofile continues where it stopped instead of running
    // the file again.
    files.Add("waitfile.lua", "steps = steps + 1\nWait()\nsteps = steps + 1\n");
    CountingScript script;
    Natives natives(script);
    UpdateLoop loop(script);

    script.DoLuaString("steps = 0\n"
                       "return function()\n"
                       "  steps = steps + 1\n"
                       "  Wait()\n"
                       "  pcallOk = pcall(function() Wait() end)\n"
                       "  dofile('waitfile.lua')\n"
                       "  finished = true\n"
                       "end\n");
    // The coroutine starts at once and runs to its first wait.
    EXPECT_EQ(natives.waits, 1);
    EXPECT_EQ(script.resumes, 1);
    EXPECT_TRUE(script.IsYielded());
    // A value other than -1 shows that the coroutine is scheduled for the next update pass.
    EXPECT_NE(script.GetTimeSinceDue(), -1);
    EXPECT_EQ(lua_gettop(script.GetOwnState()), 0);

    // The start made wait 1. Pass 0 resumes it and reaches the wait under pcall, making 2. Pass 1
    // enters waitfile.lua and makes 3. Pass 2 finishes the file and sets finished, and pass 3
    // finds nothing to resume. The resume count goes 2, 3, 4, 4 accordingly.
    const int expectedWaits[] = {2, 3, 3, 3};
    const char* expectedFinished[] = {"nil", "nil", "true", "true"};
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        loop.Pass();
        EXPECT_EQ(natives.waits, expectedWaits[pass]);
        EXPECT_EQ(Eval(script, "finished"), expectedFinished[pass]);
        // One resume per pass while the coroutine waits, none after it finished.
        EXPECT_EQ(script.resumes, 1 + std::min(pass + 1, 3));
    }
    EXPECT_EQ(Eval(script, "pcallOk"), "true");
    EXPECT_EQ(Eval(script, "steps"), "3");
    EXPECT_FALSE(script.IsYielded());
    EXPECT_EQ(script.GetTimeSinceDue(), -1);
    EXPECT_FALSE(log.Contains("Lua Error"));
}

TEST_F(TScriptTest, WaitWorksAcrossLuaFramesAndFailsLoudlyAcrossNativeCallbacks) {
    files.Add("yield_site.lua", "Wait()\n");
    files.Add("yield_mod.lua", "Wait()\nreturn {}\n");
    // One coroutine body for each case. When works is false, logged has to appear in the text that
    // this case alone added to the log.
    struct Case {
        const char* body;
        bool works;
        const char* logged;  // part of the report when it does not work
    };
    // The working bodies cross only frames that can be suspended: Lua functions, pcall, xpcall,
    // iterators, metamethods, and chunks run through dofile, loadfile or loadstring. The failing
    // ones have a native function waiting for a callback to return, as in require, table.sort and
    // string.gsub. The last one fails for another reason: coroutine.wrap runs the body on a
    // different coroutine, which Wait turns down itself.
    const Case cases[] = {
        {"Wait()", true, nullptr},
        {"pcall(Wait)", true, nullptr},
        {"pcall(function() Wait() end)", true, nullptr},
        {"xpcall(function() Wait() end, function(e) return e end)", true, nullptr},
        {"for _ in Wait do end", true, nullptr},
        {"for _ in function(_, i) if i then return nil end Wait() return 1 end do end", true, nullptr},
        {"local t = setmetatable({}, { __index = function() Wait() return 1 end }) local v = t.x", true, nullptr},
        {"dofile('yield_site.lua')", true, nullptr},
        {"loadfile('yield_site.lua')()", true, nullptr},
        {"loadstring('Wait()')()", true, nullptr},
        {"CallBack(function() Wait() end)", false, "attempt to yield across C-call boundary"},
        {"require('yield_mod')", false, "attempt to yield across C-call boundary"},
        {"table.sort({ 3, 2, 1 }, function(a, b) Wait() return a < b end)", false,
         "attempt to yield across C-call boundary"},
        {"string.gsub('ab', '.', function(c) Wait() end)", false, "attempt to yield across C-call boundary"},
        {"coroutine.wrap(function() Wait() end)()", false, "Wait outside the script's coroutine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::size_t logStart = log.Text().size();
        TScript script;
        Natives natives(script);
        UpdateLoop loop(script);
        // The assignment is added after the body, so finished is set only if the body returns
        // normally. An error or a lasting wait leaves it nil.
        script.DoLuaString((std::string("return function() ") + c.body + " finished = true end").c_str());
        // A working body waits once, so the first pass completes it. The extra passes show that a
        // finished or failed coroutine is not run again, since waits must still be 1 and the log
        // must not grow.
        for (int pass = 0; pass < 3; ++pass) loop.Pass();
        const std::string report = log.Text().substr(logStart);
        if (c.works) {
            EXPECT_EQ(Eval(script, "finished"), "true");
            EXPECT_EQ(natives.waits, 1);
            EXPECT_EQ(report, "");
        } else {
            EXPECT_EQ(Eval(script, "finished"), "nil");
            EXPECT_NE(report.find("Lua Error: "), std::string::npos) << report;
            EXPECT_NE(report.find(c.logged), std::string::npos) << report;
            EXPECT_NE(report.find("stack traceback:"), std::string::npos) << report;
        }
        // Success and failure have to end in the same idle state, so a failed coroutine does not
        // stay scheduled.
        EXPECT_FALSE(script.IsYielded());
        EXPECT_EQ(script.GetTimeSinceDue(), -1);
    }
}

TEST_F(TScriptTest, ErrorInsideTheCoroutineIsLoggedWithTraceback) {
    files.Add("stepper.lua", "local function inner()\n  error('bad step')\nend\nWait()\ninner()\n");
    TScript script;
    Natives natives(script);
    UpdateLoop loop(script);
    script.DoLuaString("return function() dofile('stepper.lua') finished = true end");
    EXPECT_FALSE(log.Contains("Lua Error"));
    loop.Pass();
    EXPECT_TRUE(log.Contains("Lua Error: stepper.lua:2: bad step\n\twhen resuming"));
    EXPECT_TRUE(log.Contains("stack traceback:"));
    EXPECT_TRUE(log.Contains("stepper.lua:5"));
    EXPECT_EQ(Eval(script, "finished"), "nil");
    EXPECT_EQ(script.GetTimeSinceDue(), -1);
    // A wait outside any coroutine is an error of the run.
    script.DoLuaString("Wait()");
    EXPECT_TRUE(log.Contains("Lua Error: [string \"Wait()\"]:1: Wait outside the script's coroutine"));
}

TEST_F(TScriptTest, DoLuaFileRunsTextAndRefusesEverythingElse) {
    std::string bytecode;
    {
        // The precompiled chunk comes from a separate plain state, because the script states under
        // test refuse to load such chunks.
        lua_State* L = luaL_newstate();
        luaL_loadstring(L, "loaded = 'from bytecode'");
        // lua_dump hands out the function on top of the stack in pieces, so the writer appends
        // each one. Returning 0 tells it to go on.
        lua_dump(L, [](lua_State*, const void* p, size_t n, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
            return 0;
        }, &bytecode);
        lua_close(L);
    }
    ASSERT_FALSE(bytecode.empty());
    files.Add("good.lua", "loaded = 'good'\n");
    files.Add("syntax.lua", "x = 1\ny = = 2\n");
    files.Add("runtime.lua", "x = 1\nerror('boom')\n");
    files.Add("bytecode.lua", bytecode);
    struct Case {
        const char* file;
        bool result;
        const char* logged;  // nullptr: nothing is logged
    };
    // A missing file and an empty name fail quietly, while syntax, run-time and bytecode failures
    // are logged. The file runtime.lua appears twice because one failure writes two messages and a
    // case checks one of them.
    const Case cases[] = {
        {"good.lua", true, nullptr},
        {"missing.lua", false, nullptr},
        {"", false, nullptr},
        {"syntax.lua", false, "Lua error: syntax.lua:2: unexpected symbol near '='"},
        {"runtime.lua", false, "Lua Error: runtime.lua:2: boom\n\twhen running runtime.lua\nstack traceback:"},
        {"runtime.lua", false, "Failed to run script runtime.lua: 2"},
        {"bytecode.lua", false, "Lua error: bytecode.lua: precompiled chunk refused (text only)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::size_t logStart = log.Text().size();
        TScript script;
        EXPECT_EQ(script.DoLuaFile(c.file), c.result);
        EXPECT_EQ(lua_gettop(script.GetOwnState()), 0);
        const std::string report = log.Text().substr(logStart);
        if (c.logged)
            EXPECT_NE(report.find(c.logged), std::string::npos) << report;
        else
            EXPECT_EQ(report, "");
        // Checked for every case, so a refused chunk is also shown not to have run.
        EXPECT_NE(Eval(script, "loaded"), "from bytecode");
    }

    // The loaders a script can reach take text only as well.
    TScript script;
    EXPECT_EQ(Eval(script, "select(2, loadstring(string.dump(function() end)))"),
              "attempt to load chunk with wrong mode");
    EXPECT_EQ(Eval(script, "select(2, load(string.dump(function() end)))"), "attempt to load chunk with wrong mode");
    EXPECT_EQ(Eval(script, "select(2, loadfile('bytecode.lua'))"), "bytecode.lua: precompiled chunk refused (text only)");
    // The first template of the package path turns the module name into bytecode.lua, so require
    // does find the file and has to refuse its contents.
    EXPECT_NE(Eval(script, "select(2, pcall(require, 'bytecode'))").find("refused"), std::string::npos);
    EXPECT_NE(Eval(script, "select(2, pcall(dofile, 'bytecode.lua'))").find("refused"), std::string::npos);
    EXPECT_EQ(Eval(script, "loaded"), "nil");
}

TEST_F(TScriptTest, LoadfileFailuresSayWhatFailed) {
    TScript script;
    // Standard Lua reads from standard input when loadfile gets no name. Here both a missing
    // argument and nil count as a failure, returned as the second value.
    EXPECT_EQ(Eval(script, "select(2, loadfile())"), "can't open NULL filename");
    EXPECT_EQ(Eval(script, "select(2, loadfile(nil))"), "can't open NULL filename");
    EXPECT_EQ(Eval(script, "select(2, loadfile('missing.lua'))"), "cannot open missing.lua: No such file or directory");
    EXPECT_NE(Eval(script, "select(2, pcall(dofile, 'missing.lua'))").find("cannot open missing.lua"), std::string::npos);
}

TEST_F(TScriptTest, RequireFindsModulesThroughThePackagePath) {
    files.Add("scripts/helper.lua", "return { answer = 42 }\n");
    TScript script;
    // The module is found through the second template, scripts/?.lua, as there is no helper.lua at
    // the top level.
    EXPECT_EQ(Eval(script, "require('helper').answer"), "42");
    const std::string missing = Eval(script, "select(2, pcall(require, 'nowhere'))");
    EXPECT_NE(missing.find("no file 'scripts/nowhere.lua'"), std::string::npos) << missing;
}

TEST_F(TScriptTest, LoadScriptCodeIsSharedWhileHeld) {
    files.Add("shared.lua", "x = 1\n");
    TAssetManager manager;
    std::shared_ptr<TScriptCode> first = LoadScriptCode("shared.lua", TString(), nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetLoadState(), TAsset::kLoaded);
    EXPECT_STREQ(first->GetClassName(), "TScriptCode");
    EXPECT_TRUE(first->IsKindOf(TAsset::ClassId()));
    EXPECT_TRUE(first->IsA(TScriptCode::ClassId()));
    EXPECT_EQ(first->GetCode(), TString("x = 1\n"));
    // The second call passes another package path and still gets the same object, so the file name
    // alone decides whether code is shared while someone holds it.
    EXPECT_EQ(LoadScriptCode("shared.lua", TString("other/?.lua"), nullptr), first);

    // The weak pointer shows that the test held the only strong reference: once first is released
    // the object is gone, and the next load has to make a new one.
    std::weak_ptr<TScriptCode> gone = first;
    first.reset();
    EXPECT_TRUE(gone.expired());
    std::shared_ptr<TScriptCode> again = LoadScriptCode("shared.lua", TString(), nullptr);
    ASSERT_TRUE(again);

    TString error;
    // The code is compiled while loading, so a syntax error gives a null result and the reason in
    // the error text, not a failure at the first run.
    files.Add("broken.lua", "if then\n");
    EXPECT_FALSE(LoadScriptCode("broken.lua", TString(), &error));
    EXPECT_NE(std::string(error.CStr()).find("broken.lua:1:"), std::string::npos) << error.CStr();
    EXPECT_FALSE(LoadScriptCode("", TString(), &error));

    // Names found as ".lua" files are made through the asset manager.
    RegisterScriptCodeFactory(manager);
    std::shared_ptr<TAsset> byName = manager.LoadAsset("shared", false, true);
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->IsKindOf(TScriptCode::ClassId()));
}

// Keeps the functions offered while the coroutine waits, as the window script's queue does.
class QueueingScript : public TScript {
public:
    // Takes the function the host offers on the own state's stack and wraps it for later.
    // Answering true tells the host that the function has been taken, so the host does not run it
    // now.
    bool InjectFunction() override {
        queued.push_back(std::make_unique<TLuaFunction>(GetOwnState()));
        return true;
    }
    // As members of the derived class, the wrappers are destroyed before the TScript base, while
    // the Lua state is still open.
    std::vector<std::unique_ptr<TLuaFunction>> queued;
};

TEST_F(TScriptTest, FunctionsRunWhileTheCoroutineWaitsAreOfferedForLater) {
    QueueingScript script;
    Natives natives(script);
    script.DoLuaString("count = 0 return function() Wait() end");
    ASSERT_TRUE(script.IsYielded());
    script.DoLuaString("count = count + 1");
    // Still 0: the second run compiled its text, but the resulting function went into the queue
    // and was not called.
    EXPECT_EQ(Eval(script, "count"), "0");
    ASSERT_EQ(script.queued.size(), 1u);
    // Push puts the stored function back on the stack of the own state, where lua_call uses it up
    // and leaves nothing behind.
    ASSERT_TRUE(script.queued[0]->Push());
    lua_call(script.GetOwnState(), 0, 0);
    EXPECT_EQ(Eval(script, "count"), "1");

    // A plain script runs it at once, and the waiting coroutine stays as it was.
    TScript plain;
    Natives plainNatives(plain);
    plain.DoLuaString("count = 0 return function() Wait() end");
    plain.DoLuaString("count = count + 1");
    EXPECT_EQ(Eval(plain, "count"), "1");
    EXPECT_TRUE(plain.IsYielded());
}

TEST_F(TScriptTest, ARunWhileTheCoroutineWaitsStartsNoSecondOne) {
    TScript script;
    Natives natives(script);
    UpdateLoop loop(script);
    script.DoLuaString("return function() Wait() first = 'resumed' end");
    // The body of this run executes at once, so ran is set. The function it returns is dropped,
    // because a script has one coroutine and that one is still waiting.
    script.DoLuaString("ran = true return function() second = 'started' end");
    EXPECT_EQ(Eval(script, "ran"), "true");
    // One pass completes the first coroutine. If the second function had been kept for later, it
    // could show up only after this, hence the check for nil.
    loop.Pass();
    EXPECT_EQ(Eval(script, "first"), "resumed");
    EXPECT_EQ(Eval(script, "second"), "nil");
    // Once the first has finished, a run answering a function starts it.
    script.DoLuaString("return function() Wait() third = 'resumed' end");
    loop.Pass();
    EXPECT_EQ(Eval(script, "third"), "resumed");
}

// A native that keeps a function handed to it from inside the coroutine, and registers a
// temporary wrapper the way table arguments are.
struct Keeper : TLuaBindable {
    std::unique_ptr<TLuaFunction> kept;
    // L is the coroutine's state here, not the script's own. Each wrapper takes its own pushed
    // copy of argument 1. One stays with this object; the other is given to the script through a
    // raw pointer and is not freed here.
    int Keep(lua_State* L) {
        lua_pushvalue(L, 1);
        kept = std::make_unique<TLuaFunction>(L);
        lua_pushvalue(L, 1);
        TScript::FromState(L)->AddWrapper(new TLuaFunction(L));
        return 0;
    }
};

TEST_F(TScriptTest, WrappersBelongToTheStateOwnerAndSurviveTheirCoroutine) {
    // Held by pointer so that the test can destroy the script while wrappers still exist.
    auto script = std::make_unique<TScript>();
    Keeper keeper;
    {
        // The inner block ends the helpers' lifetime before the script is reset, since both refer
        // to it.
        Natives natives(*script);
        UpdateLoop loop(*script);
        LuaBindMember(script->GetOwnState(), "Keep", &keeper, &Keeper::Keep);
        script->DoLuaString("return function() Keep(function() return 'alive' end) Wait() end");
        loop.Pass();  // the coroutine ends and is deleted
    }
    lua_State* L = script->GetOwnState();
    // A full collection removes the finished coroutine's thread. A wrapper that had remembered
    // that thread would now point to freed memory, so the next check wants the script's own state.
    lua_gc(L, LUA_GCCOLLECT, 0);
    ASSERT_TRUE(keeper.kept);
    EXPECT_EQ(keeper.kept->GetLuaState(), L);
    ASSERT_TRUE(keeper.kept->Push());
    lua_call(L, 0, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "alive");
    lua_pop(L, 1);

    // Wrappers that outlive their script push nothing and leave the closed state alone.
    TLuaObjectWrapper second(*keeper.kept);
    EXPECT_TRUE(second.IsStateOpen());
    script.reset();
    EXPECT_FALSE(second.IsStateOpen());
    EXPECT_FALSE(keeper.kept->Push());
    // Releasing a wrapper normally gives up a reference in the Lua state. That state is closed by
    // now, so the destructor has to leave it alone; the copy named second goes through the same at
    // the end of the test.
    keeper.kept.reset();
}

TEST_F(TScriptTest, StackHelpersReadAndPop) {
    TScript script;
    lua_State* L = script.GetLuaState();
    lua_pushstring(L, "2.5");
    // Lua converts numeric strings, so the text "2.5" is read as a number, and the number 7 below
    // is read as text.
    EXPECT_DOUBLE_EQ(script.PopNumber(), 2.5);
    lua_pushnumber(L, 7);
    EXPECT_EQ(script.PopString(), TString("7"));
    lua_newtable(L);
    // A table has no text form here, so the result is an empty string, and the value is still
    // popped.
    EXPECT_EQ(script.PopString(), TString());
    script.DoLuaString("c = { 1, 0.5, 0.25 }");
    lua_getglobal(L, "c");
    const TColor color = script.PopColor();
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 0.25f);
    // The table has three entries; the missing fourth one reads as 0 and not as full opacity.
    EXPECT_FLOAT_EQ(color.a, 0.0f);
    // Not a table, or nothing at all: the neutral value, and the stack is not overrun.
    lua_pushnumber(L, 3);
    EXPECT_FLOAT_EQ(script.PopColor().r, 0.0f);
    // The value of the wrong type was taken off as well, so the stack is empty for the calls that
    // follow.
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_FLOAT_EQ(script.PopColor().r, 0.0f);
    EXPECT_DOUBLE_EQ(script.PopNumber(), 0.0);
    EXPECT_EQ(script.PopString(), TString());
    EXPECT_EQ(lua_gettop(L), 0);

    script.SetGlobalString("greeting", "hallo");
    EXPECT_EQ(Eval(script, "greeting"), "hallo");

    script.DoLuaString("names = { 'ann', 'bo' } count = 3");
    std::unique_ptr<TLuaTable> names = script.GetGlobalTable("names");
    ASSERT_TRUE(names);
    // Indexes count from 1 as in Lua, so 2 is the second name. The second argument is the fallback
    // and is not used here.
    EXPECT_EQ(names->GetString(2, "none"), TString("bo"));
    EXPECT_FALSE(script.GetGlobalTable("count")) << "a number is no table";
    EXPECT_FALSE(script.GetGlobalTable("missing"));
    // The look-ups that failed must not leave the rejected value on the stack either.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(TScriptTest, DumpTableWritesNestedEntriesToDebugOut) {
    TScript script;
    // The dump functions look up DebugOut when they write, so replacing the global afterwards
    // redirects their output into a string.
    script.DoLuaString("out = '' DebugOut = function(text) out = out .. text end "
                       "DumpTable({ 5, inner = { 'x' } })");
    EXPECT_EQ(Eval(script, "out"), "Dump Table: \n  1 -> 5\n  inner -> {\n    1 -> x\n  }\n");
    // A table that holds itself ends at the depth limit.
    script.DoLuaString("out = '' local t = {} t.self = t Dumptable(t)");
    // Five nested levels are opened; in place of a sixth the dump writes dots and closes the
    // braces. Without the limit, a table that contains itself would recurse without end.
    EXPECT_EQ(Eval(script, "out"),
              "Dump Table: \n  self -> {\n    self -> {\n      self -> {\n        self -> {\n          self -> {\n"
              "            ...\n          }\n        }\n      }\n    }\n  }\n");
}

} // namespace
