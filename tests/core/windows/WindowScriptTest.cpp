// The window script: descriptions built into window trees through the dialog library, the
// current-window stack, and the dialog coroutine woken by messages, commands and injected
// functions.
#include "core/windows/TWindowScript.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/foundation/TTaskList.h"
#include "core/foundation/log.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TButton.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/lua_binding.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/ManagerTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"
#include "support/HostileScripts.h"

using namespace OC50;

namespace {

// A window that refuses to be attached.
class Refuser : public TWindow {
public:
    static TWindow* Create() { return new Refuser(); }
    static TClassId ClassId() { return reinterpret_cast<TClassId>(&Refuser::Create); }
    const char* GetClassName() const override { return "Refuser"; }
    bool OnAttached() override { return false; }
};

// What the tests ask of the script from Lua.
class Probe : public TLuaBindable {
public:
    explicit Probe(TWindowScript& script) : mScript(script) {
        lua_State* L = script.GetOwnState();
        LuaBindMember(L, "CurrentName", this, &Probe::CurrentName);
        LuaBindMember(L, "ResumeNow", this, &Probe::ResumeNow);
    }
    TString CurrentName() {
        TWindow* current = mScript.GetCurrentWindow();
        return current ? current->GetName() : TString("<none>");
    }
    int ResumeNow() { return mScript.Resume(0); }

private:
    TWindowScript& mScript;
};

class WindowScriptTest : public ::testing::Test {
protected:
    WindowScriptTest() {
        world.manager.SetScript(&script);
        dialog = new TModalWindow();
        dialog->SetName("dialog");
        world.manager.PushModal(dialog);
        tasks.Add(&script);
        L = script.GetOwnState();
        Run("seen = {}; function Note(s) table.insert(seen, s) end");
    }
    ~WindowScriptTest() override {
        tasks.Remove(&script);
        world.manager.SetScript(nullptr);
    }

    void Run(const std::string& code) { qztest::RunLua(L, code); }
    std::string Eval(const std::string& expression) { return qztest::EvalLua(L, expression); }

    // The notes the script made since the last call.
    std::string Seen() {
        const std::string notes = Eval("table.concat(seen, '|')");
        Run("seen = {}");
        return notes;
    }

    // Starts the Lua function text as the dialog coroutine.
    void StartDialog(const std::string& function) { script.DoLuaString(TString(("return " + function).c_str())); }

    void Click(TWindow* button) {
        const TRect r = button->GetGlobalRect();
        const TPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        world.manager.HandleEvent(qztest::MakeEvent(TWindowEvent::LeftDown, p));
        world.manager.HandleEvent(qztest::MakeEvent(TWindowEvent::LeftUp, p));
    }

    // Posts a message from Lua and lets the manager deliver it.
    void Post(const char* name) {
        Run(std::string("posted = CreateNamedMessage(kUserMessageBase, '") + name + "'); PostMessage(posted)");
        world.manager.DeliverMessages();
    }

    void Pass() { tasks.RunAll(0); }

    qztest::LogCapture log;
    qztest::ManualTime time;
    qztest::ScreenWorld world;
    TWindowScript script;
    Probe probe{script};
    TTaskList tasks;
    lua_State* L = nullptr;
    TModalWindow* dialog = nullptr;
};

} // namespace

TEST_F(WindowScriptTest, ConstructionBindsTheLibraryAndTheBuiltInTypes) {
    for (const char* name : {"Creating", "DoWindow", "MakeDialog", "WaitForMessage", "Yield", "PopWindow", "PostCreate",
                             "PushModal", "CreateNamedMessage", "PostMessage", "GenericCreate", "HandleGetMessage",
                             "Bitmap", "Button", "Text", "TextEdit", "Window"})
        EXPECT_EQ(Eval(std::string("type(") + name + ")"), "function") << name;
    EXPECT_EQ(Eval("type(gMessageQueue) .. type(gCommandQueue) .. tostring(gDeferredCommand)"), "tabletablenil");
    EXPECT_EQ(Eval("kModalClosed .. ',' .. kLowMemoryWarning .. ',' .. kUserMessageBase"), "6,13,1000");
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kNew);
    EXPECT_FALSE(script.GetScriptFlag());
    EXPECT_FALSE(world.manager.SetScriptFlag(true));
    EXPECT_TRUE(script.SetScriptFlag(false));

    // PushModal answers the new modal's id and makes it current.
    const std::string id = Eval("PushModal('second')");
    TWindow* second = script.GetCurrentWindow();
    ASSERT_NE(second, dialog);
    EXPECT_EQ(second->GetName(), TString("second"));
    EXPECT_EQ(id, second->GetIdString().CStr());
    EXPECT_EQ(world.manager.GetTopModal(), second);

    // No wait outside the dialog coroutine, not even in a coroutine a script made.
    EXPECT_EQ(Eval("select(2, pcall(coroutine.wrap(function() HandleGetMessage(1) end))):match('only inside') ~= nil"),
              "true");
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kNew);
    EXPECT_EQ(script.GetTimeSinceDue(), -1);

    // A second registration keeps the last creator; a name that would break the Lua text gets
    // no function.
    script.AddWindowType("Panel", TButton::ClassId());
    script.AddWindowType("Panel", TWindow::ClassId());
    EXPECT_EQ(script.FindWindowType("Panel"), TWindow::ClassId());
    for (const char* bad : {"a']]..x", "]]", "it's"}) {
        script.AddWindowType(bad, TWindow::ClassId());
        EXPECT_TRUE(log.Contains(std::string("ERROR: Window type name '") + bad + "' is no Lua name"));
    }
}

TEST_F(WindowScriptTest, NestedDescriptionsRestoreTheCurrentWindowOnTheWayOut) {
    script.AddWindowType("Refuser", Refuser::ClassId());
    Run("local function note() Note(CurrentName() .. ' ' .. gDialogWidth .. 'x' .. gDialogHeight) end;"
        "Window{ name = 'outer', w = 300, h = 200, note,"
        "  Window{ name = 'inner', w = 100, h = 50, note },"
        "  note,"
        "  Refuser{ name = 'refused', Window{ name = 'grandchild', w = 7, h = 7 }, note },"
        "  4, 'text',"
        "  note }()");
    EXPECT_EQ(Seen(), "outer 300x200|inner 100x50|outer 100x50|refused 7x7|outer 7x7");
    EXPECT_EQ(script.GetCurrentWindow(), dialog);
    TWindow* outer = dialog->FindChild("outer", 1);
    ASSERT_NE(outer, nullptr);
    EXPECT_NE(outer->FindChild("inner", 1), nullptr);
    // The refused window is gone; its child went to the plain window made in its place.
    world.manager.DeletePendingWindows();
    TWindow* plain = outer->FindChild("refused", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetClassName(), "TWindow");
    TWindow* grandchild = outer->FindChild("grandchild", -1);
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(grandchild->GetParent(), plain);
    EXPECT_FALSE(grandchild->GetParent()->GetFlags() & (TWindow::kPendingInit | TWindow::kPendingPostChildrenInit));

    // PopWindow never removes the last entry.
    Run("PopWindow(); PopWindow()");
    EXPECT_EQ(script.GetCurrentWindow(), dialog);

    // A builder that raises: the error reaches the caller.
    script.DoLuaString("Window{ name = 'broken', function() error('builder fails') end }()");
    EXPECT_TRUE(log.Contains("builder fails"));
    EXPECT_EQ(script.GetCurrentWindow(), dialog);
}

TEST_F(WindowScriptTest, ABuilderWaitsForAMessageMidDescriptionAndGoesOn) {
    StartDialog("function() Window{ name = 'slow', w = 50, h = 50,"
                "  function() local m = WaitForMessage(); Note('woke ' .. m.name .. ' in ' .. CurrentName()) end,"
                "  Window{ name = 'after', w = 5, h = 5 } }(); Note('built') end");
    TWindow* slow = dialog->FindChild("slow", 1);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
    Post("go");
    EXPECT_EQ(Seen(), "woke go in slow|built");
    EXPECT_NE(slow->FindChild("after", 1), nullptr);
    EXPECT_EQ(script.GetCurrentWindow(), dialog);

    // The window being built dies during the wait: its entry no longer leads to it.
    StartDialog("function() Window{ name = 'doomed', w = 50, h = 50,"
                "  function() WaitForMessage(); Note('in ' .. CurrentName()) end,"
                "  Window{ name = 'late', w = 5, h = 5 } }(); Note('built ' .. CurrentName()) end");
    TWindow* doomed = dialog->FindChild("doomed", 1);
    ASSERT_NE(doomed, nullptr);
    dialog->RemoveChild(doomed);
    delete doomed;
    Post("go");
    EXPECT_EQ(Seen(), "in <none>|built dialog");
    EXPECT_EQ(dialog->FindChild("late", -1), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: a window described while its parent is gone is destroyed"));
}

TEST_F(WindowScriptTest, MessagesAndCommandsReachTheDialogCoroutine) {
    Run("Window{ name = 'panel', w = 200, h = 40,"
        "  Button{ name = 'cmd', w = 20, h = 20, command = function()"
        "    Note('cmd ' .. tostring(coroutine.running() ~= nil)) return 'ran' end } }()");
    TWindow* button = dialog->FindChild("cmd", -1);
    ASSERT_NE(button, nullptr);
    StartDialog(
        "function() while true do local m = WaitForMessage();"
        "  Note(m.type .. ':' .. m.name .. (m == posted and ' same' or ''));"
        "  if m.name == 'busy' then Yield() end;"
        "  if m.name == 'timed' then Note('timed ' .. tostring(WaitForMessage(1))) end;"
        "  if m.name == 'defer' then"
        "    gDeferredCommand = function() gDeferredCommand = function() return 'second' end return 'first' end;"
        "    local a = Yield(); local b = Yield(); Note('deferred ' .. a .. ' ' .. b) end;"
        "  if m.name == 'stop' then error('dialog fails') end "
        "end end");
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage) << log.Text();
    EXPECT_EQ(script.GetTimeSinceDue(), -1) << "a wait without time-out unschedules the task";

    // While it waits: the command runs inside the coroutine at once, its message is dropped;
    // the press message follows at delivery. A message posted from Lua is the same object.
    Click(button);
    EXPECT_EQ(Seen(), "cmd true");
    EXPECT_EQ(Eval("gYieldResult"), "ran");
    world.manager.DeliverMessages();
    EXPECT_EQ(Seen(), "3:cmd");
    Post("hello");
    EXPECT_EQ(Seen(), "1000:hello same");

    // While it is busy: message and command are queued, and so is an injected function.
    Post("busy");
    EXPECT_EQ(Seen(), "1000:busy same");
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kResumed);
    Click(button);
    world.manager.DeliverMessages();
    // A function to run goes on the running state's stack, as for every RunFunction.
    lua_State* co = script.GetLuaState();
    lua_pushstring(co, "injected");
    lua_pushcclosure(co, [](lua_State* S) { lua_getglobal(S, "Note"); lua_pushvalue(S, lua_upvalueindex(1));
                                           lua_call(S, 1, 0); return 0; }, 1);
    EXPECT_EQ(script.RunFunction(), 0);
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(Eval("#gMessageQueue .. ',' .. #gCommandQueue"), "2,2");
    // The end of the busy spell: the newest message comes first; the commands wait for a wake.
    script.Resume(0);
    EXPECT_EQ(Seen(), "3:cmd|8:LuaAction:cmd");
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
    Post("wake");
    EXPECT_EQ(Seen(), "injected|1000:wake same");
    EXPECT_EQ(Eval("#gCommandQueue"), "1");

    // The next wake runs the command still queued; the 1 ms wake answers nothing.
    Post("timed");
    EXPECT_EQ(Seen(), "cmd true|1000:timed same");
    EXPECT_EQ(Eval("#gCommandQueue"), "0");
    Pass();
    EXPECT_EQ(Seen(), "") << "not due yet";
    time.now += 1;
    Pass();
    EXPECT_EQ(Seen(), "timed nil");

    // A deferred command that sets another runs too, before the delivery returns.
    Post("defer");
    EXPECT_EQ(Seen(), "1000:defer same|deferred first second");
    EXPECT_EQ(Eval("gDeferredCommand"), "nil");

    // An injected function while it waits runs inside it at once.
    Run("function Inside() Note('inside ' .. tostring(coroutine.running() ~= nil)) end");
    lua_getglobal(script.GetLuaState(), "Inside");
    EXPECT_EQ(script.RunFunction(), 0);
    EXPECT_EQ(Seen(), "inside true");

    // Waiting outside the coroutine is an error that changes nothing; so is a resume from inside.
    const int state = script.GetCoroutineState();
    EXPECT_NE(luaL_dostring(L, "HandleGetMessage()"), 0);
    lua_settop(L, 0);
    EXPECT_EQ(script.GetCoroutineState(), state);
    Run("function Reenter() Note('resume ' .. ResumeNow()) end");
    lua_getglobal(script.GetLuaState(), "Reenter");
    EXPECT_EQ(script.RunFunction(), 0);
    EXPECT_EQ(Seen(), "resume " + std::to_string(LUA_ERRRUN));
    EXPECT_TRUE(log.Contains("ERROR: a coroutine cannot resume itself"));

    // A script that replaced a queue with a non-table: logged, made anew, nothing lost.
    Post("busy");
    Run("gMessageQueue = 5");
    Post("kept");
    EXPECT_TRUE(log.Contains("ERROR: gMessageQueue is a number, not a table; a new one is made"));
    EXPECT_EQ(Eval("gMessageQueue[1].name"), "kept");
    script.Resume(0);
    EXPECT_EQ(Seen(), "1000:busy same|1000:kept same");

    // An injected function that raises has still been taken over: it runs once, its error is
    // reported with the line and the traceback, and the dialog goes on waiting.
    Run("runs = 0; function Raising() runs = runs + 1; error('command fails') end");
    lua_getglobal(script.GetLuaState(), "Raising");
    EXPECT_EQ(script.RunFunction(), 0);
    EXPECT_EQ(Eval("runs"), "1");
    EXPECT_TRUE(log.Contains("Lua Error: [string \"runs = 0; function Raising() runs = runs + 1;...\"]:1: command "
                             "fails\n\twhen running a command\nstack traceback:"))
        << log.Text();
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
    Post("after");
    EXPECT_EQ(Seen(), "1000:after same");

    // The dialog's own error ends the coroutine; messages after the end are queued and harm
    // nothing.
    Post("stop");
    EXPECT_FALSE(script.IsYielded());
    EXPECT_TRUE(log.Contains("dialog fails\n\twhen resuming the script's coroutine"));
    Post("late");
    Click(button);
    EXPECT_EQ(Eval("#gMessageQueue"), "2");
}

// Movie natives answer through deferred commands; a dialog polling one in a long loop must
// not grow the stack with each answer.
TEST_F(WindowScriptTest, ADialogDeferringInALongLoopRunsToItsEnd) {
    // The stack is what is measured, not the time: under the sanitizers the loop takes longer
    // than a run may.
    const qztest::ScopedScriptTimeLimit timeLimit(qztest::HostileScript{"", "", qztest::kTimeEnoughMs});
    StartDialog(
        "function() local sum = 0;"
        "  for i = 1, 300000 do gDeferredCommand = function() return i end; sum = sum + Yield() end;"
        "  Note('sum ' .. sum); WaitForMessage() end");
    EXPECT_EQ(Seen(), "sum 45000150000");
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage) << log.Text();
}

TEST_F(WindowScriptTest, WaitsOfZeroNegativeOrNaNMillisecondsWakeAtTheNextPass) {
    StartDialog("function() for _, ms in ipairs({ 0, -5, 0 / 0, 1e12 }) do"
                "  local m = WaitForMessage(ms); Note(m and m.name or 'nil') end; Note('done') end");
    std::string seen;
    for (int pass = 0; pass < 6; ++pass) {
        Pass();
        seen += Seen() + ";";
    }
    EXPECT_EQ(seen, "nil;nil;nil;;;;") << "the huge wait is still waiting";
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
    Post("now");
    EXPECT_EQ(Seen(), "now|done");
    EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kEnded);
    Post("after");
    EXPECT_EQ(Eval("gMessageQueue[1].name"), "after");
}

// Scripts that never wait: each run on the state may run a budget of instructions. A command
// past it is stopped with one line naming its file and line, and the dialog goes on waiting
// however the command tries to keep going; a dialog past it ends as a raising one does.
TEST_F(WindowScriptTest, ScriptsThatNeverWaitAreStoppedAndTheDialogGoesOn) {
    StartDialog("function() while true do local m = WaitForMessage(); if m.name == 'end' then return end; "
                "Note(m.name) end end");
    ASSERT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
    // A loop of deferred natives may run out its time before its count.
    const std::string line = "]:1: script ran ";
    auto count = [&] {
        const std::string text = log.Text();
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    const char* commands[] = {
        "while true do end",
        "for i = 1, 1e15 do end",
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function() while true do end end) end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
        "while true do gDeferredCommand = function() return 1 end; Yield() end",
        "if jit then jit.on() end local i = 0 while true do i = i + 1 end",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const int before = count();
        // Run while the dialog waits: it runs inside the dialog as a command, as a console line does.
        script.DoLuaString(TString(command));
        EXPECT_EQ(count() - before, 1) << log.Text();
        EXPECT_TRUE(log.Contains(std::string("[string \"") + std::string(command).substr(0, 10)));
        EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
        Post("next");
        EXPECT_EQ(Seen(), "next");
    }

    // The dialog's own loop ends it, with the same line.
    Post("end");
    ASSERT_FALSE(script.IsYielded());
    const int before = count();
    StartDialog("function() WaitForMessage(); while true do end end");
    Post("go");
    EXPECT_EQ(count() - before, 1);
    EXPECT_TRUE(log.Contains("when resuming the script's coroutine"));
    EXPECT_FALSE(script.IsYielded());
    // The budget still holds for what runs next.
    script.DoLuaString("while true do end");
    EXPECT_EQ(count() - before, 2);
}

// A dialog file whose own pcall loop spends the budget and the grace after it: the library's
// clean-up still pops its modal, and the dialog that opened it gets the error and goes on.
TEST_F(WindowScriptTest, ADialogFileSpendingTheGraceIsPoppedAndItsCallerGoesOn) {
    qztest::MemoryFiles files;
    files.Add("scripts/spends.lua", "MakeDialog{ Window{ name = 'spends', w = 100, h = 100 } }\n"
                                    "while true do pcall(function() while true do end end) end\n");
    StartDialog("function() local ok, e = pcall(DoModal, 'scripts/spends.lua') Note(tostring(ok)) Note(e) "
                "while true do Note(WaitForMessage().name) end end");
    EXPECT_EQ(Seen(), "false|scripts/spends.lua:2: script ran " + std::to_string(TWindowScript::kInstructionBudget) +
                          " instructions without waiting")
        << log.Text();
    EXPECT_EQ(world.manager.GetTopModal(), dialog);
    Post("next");
    EXPECT_EQ(Seen(), "next");
}

// Scripts that would crash the game, freeze it or reach native code, each run where a script
// runs: as a command while the dialog waits (a console line), as a queued command, and as the
// dialog coroutine itself. Each ends with its one line, and the dialog goes on (or, for the
// coroutine itself, the next one starts).
TEST_F(WindowScriptTest, ScriptsThatWouldCrashFreezeOrReachNativeCodeEndWithOneLine) {
    const std::string budget = "script ran " + std::to_string(TWindowScript::kInstructionBudget) +
                               " instructions without waiting";
    std::vector<qztest::HostileScript> cases(std::begin(qztest::kHostileScripts), std::end(qztest::kHostileScripts));
    const std::vector<qztest::HostileScript> more = {
        {"local function f(a, b) table.sort({3, 2, 1}, f) return a < b end table.sort({3, 2, 1}, f)",
         "C stack overflow"},
        {"assert(load(function() return {} end))", "reader function must return a string"},
        {"assert(load(string.rep(' ', 2e6)))", "a chunk of 2000000 bytes is past the 1048576 a load takes"},
        {"local t = {} for i = 1, 1e5 do t[i] = string.rep('x', 4e3) end table.concat(t)", "not enough memory"},
        {"string.rep('x', 1e9)", "string.rep: a result of"},
        {"string.find(string.rep('a', 4e6), string.rep('a', 1e6) .. 'b', 1, true)",
         "a pattern search ran past 10000000 steps"},
        {"string.gsub(string.rep('x', 4e6), 'x', 'yy')", "a gsub result past 4194304 bytes"},
        {"string.match(string.rep('x', 4e6) .. string.rep('x', 1e6), 'x')", "a subject of 5000000 bytes is past"},
        {"string.find(string.rep('a', 300), string.rep('a?', 300))", "pattern too complex"},
        {"newproxy(true)", "attempt to call global 'newproxy' (a nil value)"},
        // A deferred native past the budget raises in the script that asked for it.
        {"while true do gDeferredCommand = function() while true do end end; Yield() end", budget.c_str()},
        // Past the budget inside the dialog library: the line is the script's that called it.
        {"while true do Color(1, 2, 3) end", "\"]:1: script ran"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    cases.insert(cases.end(), std::begin(qztest::kWindowNativeLoops), std::end(qztest::kWindowNativeLoops));
    cases.push_back(qztest::kLoggingScript);
    // Every line written, counted as it is written: the rows write more than the log file keeps
    // past its start-up part.
    std::string heard;
    OC50::SetLogObserver([&heard](const OC50::TString& message) {
        heard += message.CStr();
        heard += "\n";
    });
    struct TObserverOff {
        ~TObserverOff() { OC50::SetLogObserver(nullptr); }
    } observerOff;
    auto count = [&](const std::string& line) {
        const std::string& text = heard;
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    StartDialog("function() while true do local m = WaitForMessage(); if m.name == 'end' then return end; "
                "Note(m.name) end end");
    ASSERT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
    {
        // A state filled to its cap and kept full: the engine's pushes around the next run fit,
        // and that run says so and lets it go; the dialog goes on.
        const qztest::HostileScript& c = qztest::kFullStateScript;
        const qztest::ScopedScriptTimeLimit timeLimit(c);
        const int before = count(c.line);
        script.DoLuaString(TString(c.script));
        script.DoLuaString(TString(c.script));
        EXPECT_EQ(count(c.line) - before, 1) << log.Text();
        EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
        Post("next");
        EXPECT_EQ(Seen(), "next");
    }
    for (const qztest::HostileScript& c : cases) {
        SCOPED_TRACE(c.script);
        const qztest::ScopedScriptTimeLimit timeLimit(c);
        // A command while the dialog waits, as a console line runs.
        int before = count(c.line);
        const int linesBefore = count("\n");
        script.DoLuaString(TString(c.script));
        EXPECT_EQ(count(c.line) - before, 1) << log.Text();
        // The natives' lines too pass the run's allowance.
        EXPECT_LE(count("\n") - linesBefore, TLuaBudget::kLogLinesPerRun + 20);
        EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
        Post("next");
        EXPECT_EQ(Seen(), "next");

        // A queued command, which the dialog runs with the next message.
        before = count(c.line);
        lua_getglobal(L, "gCommandQueue");
        ASSERT_EQ(luaL_loadstring(L, c.script), 0);
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
        lua_pop(L, 1);
        Post("queued");
        EXPECT_EQ(count(c.line) - before, 1) << log.Text();
        EXPECT_EQ(Seen(), "queued");
        EXPECT_EQ(script.GetCoroutineState(), TWindowScript::kWaitingForMessage);
    }
    Post("end");
    ASSERT_FALSE(script.IsYielded());

    for (const qztest::HostileScript& c : cases) {
        SCOPED_TRACE(c.script);
        const qztest::ScopedScriptTimeLimit timeLimit(c);
        // The dialog coroutine itself: it ends with the line, and the next dialog runs.
        const int before = count(c.line);
        StartDialog(std::string("function() ") + c.script + " end");
        EXPECT_EQ(count(c.line) - before, 1) << log.Text();
        EXPECT_FALSE(script.IsYielded());
        StartDialog("function() Note(WaitForMessage().name) end");
        Post("after");
        EXPECT_EQ(Seen(), "after");
    }

    // An asset list, which a dialog loads while it waits: a script like any other.
    qztest::MemoryFiles files;
    StartDialog("function() while true do Note(WaitForMessage().name) end end");
    for (size_t i = 0; i < std::size(qztest::kHostileScripts); ++i) {
        const qztest::HostileScript& c = qztest::kHostileScripts[i];
        SCOPED_TRACE(c.script);
        const qztest::ScopedScriptTimeLimit timeLimit(c);
        const std::string list = "scripts/list" + std::to_string(i) + ".lua";
        files.Add(list.c_str(), c.script);
        const int before = count(c.line);
        script.DoLuaString(TString(("Load('" + list + "', 'List')").c_str()));
        EXPECT_EQ(count(c.line) - before, 1) << log.Text();
        Post("next");
        EXPECT_EQ(Seen(), "next");
    }
}
