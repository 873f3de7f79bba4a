#include "core/windows/TWindowScript.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/foundation/log.h"
#include "core/windows/TAssetLoader.h"
#include "core/windows/TFlashHost.h"
#include "core/windows/TButton.h"
#include "core/windows/TImage.h"
#include "core/windows/TSlider.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaMessageWrapper.h"
#include "core/windows/TMessage.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TTextEdit.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowStyle.h"

// The dialog library, embedded from screeninit.lua at build time.
extern const char qz_screeninit_lua[];
extern const std::size_t qz_screeninit_lua_size;

namespace OC50 {

namespace {

// The name goes into Lua text: only a plain Lua name may.
bool IsLuaName(const TString& name) {
    const char* text = name.CStr();
    if (!text || !*text) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(text[0])) return false;
    for (const char* c = text + 1; *c; ++c)
        if (!letter(*c) && !(*c >= '0' && *c <= '9')) return false;
    return true;
}

// The dialog library's message handler for the commands it runs in the dialog coroutine. It
// runs while the error unwinds: a command past its budget gets the grace to go back to waiting,
// and the traceback is kept for the report, which comes once the call has unwound.
int CommandFailed(lua_State* L) {
    if (TLuaBudget* budget = TLuaBudget::Of(L)) budget->Forgive();
    return TScript::MessageHandler(L);
}

// Reports the failed command's message with the kept traceback.
int ReportCommandFailure(lua_State* L) {
    const TLuaMemory::TEngineWork report(L);
    const TString text = TScript::ErrorReport(TScript::ErrorText(L, 1), "running a command");
    TScript::ReportError(L, text, text, TScript::TakeTraceback(L));
    return 0;
}

} // namespace

namespace {

TScriptLimits WindowScriptLimits() {
    TScriptLimits limits;
    limits.budget.instructions = TWindowScript::kInstructionBudget;
    limits.budget.grace = TWindowScript::kInstructionGrace;
    limits.memoryCap = TWindowScript::kMemoryCap;
    limits.owner = "TWindowScript";
    return limits;
}

} // namespace

TWindowScript::TWindowScript(lua_State* state) : TScript(state, WindowScriptLimits()) {
    lua_State* L = GetOwnState();
    if (!L) return;
    BindNatives();
    AddWindowType("Bitmap", TImage::ClassId());
    AddWindowType("Button", TButton::ClassId());
    AddWindowType("Slider", TSlider::ClassId());
    AddWindowType("Text", TText::ClassId());
    AddWindowType("TextEdit", TTextEdit::ClassId());
    AddWindowType("Window", TWindow::ClassId());
    RegisterLuaMessageMetatable(L);
    RunLibrary();
}

TWindowScript::~TWindowScript() {
    StopMovies();
    if (lua_State* L = GetOwnState()) lua_gc(L, LUA_GCCOLLECT, 0);
    mLoaders.clear();
    mTypes.clear();
    mWindows.clear();
    mStandIns.clear();
}

void TWindowScript::RunLibrary() {
    lua_State* L = GetOwnState();
    const int top = lua_gettop(L);
    TLuaBudget::MarkLibraryChunk(L, "gScreenInit");
    // The command handlers and the interpreter's own xpcall go to the library as its chunk's
    // arguments: no script reaches them.
    if (luaL_loadbufferx(L, qz_screeninit_lua, qz_screeninit_lua_size, "gScreenInit", "t") != 0 ||
        (lua_pushcfunction(L, &CommandFailed), lua_pushcfunction(L, &ReportCommandFailure),
         lua_pushcfunction(L, &TLuaBudget::CleanUpGrace), TLuaBudget::PushRawXpcall(L), lua_pcall(L, 4, 0, 0) != 0))
        WriteLog(TString::Format("ERROR: the dialog library fails: %s", LuaArgToString(L, -1)));
    lua_settop(L, top);
}

void TWindowScript::RunQuietly(const TString& code) {
    RunEngineText(code, "WindowScript");
}

// ---- window types and descriptions

void TWindowScript::AddWindowType(const TString& name, TClassId creator) {
    if (!IsLuaName(name)) {
        WriteLog(TString::Format("ERROR: Window type name '%s' is no Lua name; it gets no Lua function", name));
    } else if (GetOwnState()) {
        RunQuietly(TString::Format(
            "function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n\treturn function() DoWindow( "
            "table ) end end;",
            name, name, name));
    }
    mTypes[name.CStr()] = creator;
}

TClassId TWindowScript::FindWindowType(const TString& name) const {
    auto found = mTypes.find(name.CStr());
    return found == mTypes.end() ? nullptr : found->second;
}

int TWindowScript::LuaGenericCreate(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE) {
        WriteLog(TString::Format("ERROR: GenericCreate needs a description table, not a %s",
                                 lua_typename(L, lua_type(L, 1))));
        // DoWindow pops after the children: keep the pairing.
        PushStandIn(GetCurrentWindow());
        return 0;
    }
    lua_settop(L, 1);
    TString type;
    {
        TWindowStyle style(L, 1);
        type = style.GetString("typename", "");
    }
    auto found = mTypes.find(type.CStr());
    TWindow* window = nullptr;
    if (found == mTypes.end() || !found->second) {
        mTypes.emplace(type.CStr(), nullptr);
        WriteLog(TString::Format("ERROR: Unknown window type '%s'; no window made, its children go to the "
                                 "enclosing window", type));
    } else if (!(window = GetWindowCreator(found->second))) {
        WriteLog(TString::Format("ERROR: Window type '%s' has no creator; no window made", type));
    }
    if (!window) {
        PushStandIn(GetCurrentWindow());
        return 0;
    }
    window->SetFlags(window->GetFlags() | TWindow::kPendingInit | TWindow::kPendingPostChildrenInit);
    CreateWindowTree(window, L);
    return 0;
}

bool TWindowScript::CreateWindowTree(TWindow* window, lua_State* L) {
    if (!L) L = GetLuaState();
    TWindow* parent = GetCurrentWindow();
    if (!window) {
        PushStandIn(parent);
        return false;
    }
    if (!parent) {
        // The enclosing window died while its description was being built.
        WriteLog("ERROR: a window described while its parent is gone is destroyed");
        delete window;
        PushWindow(nullptr);
        return false;
    }
    if (!parent->AddChild(window, true)) {
        // The refused window is already queued for deletion.
        window->SetFlags(window->GetFlags() & ~(TWindow::kPendingInit | TWindow::kPendingPostChildrenInit));
        if (mReplacing) {
            // The parent refuses even a plain window: the children go to the parent itself.
            WriteLog(TString::Format("ERROR: window '%s' refuses a plain child; the children go to it",
                                     parent->GetName()));
            PushStandIn(parent);
            return false;
        }
        TWindow* plain = new TWindow();
        plain->SetFlags(plain->GetFlags() | TWindow::kPendingInit | TWindow::kPendingPostChildrenInit);
        mReplacing = true;
        CreateWindowTree(plain, L);
        mReplacing = false;
        return false;
    }
    {
        TWindowStyle style(L, lua_gettop(L));
        window->Init(style);
    }
    PushWindow(window);
    const TRect& frame = window->GetRect();
    RunQuietly(TString::Format("gDialogWidth = %d; gDialogHeight= %d ;", frame.right - frame.left,
                               frame.bottom - frame.top));
    return true;
}

int TWindowScript::LuaPostCreate(lua_State* L) {
    TWindow* window = GetCurrentWindow();
    if (!window || lua_type(L, 1) != LUA_TTABLE) return 0;
    TWindowStyle style(L, 1);
    window->PostChildrenInit(style);
    return 0;
}

TString TWindowScript::LuaPushModal(const TString& name) {
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager) return TString();
    // One line until the stack has come down again.
    static bool named = false;
    if (manager->GetModalCount() >= TWindowManager::kMostModalsForScripts) {
        if (!named)
            WriteLog(TString::FormatPrintf("Warning: PushModal: the stack holds %zu modals; %s and those after it "
                                           "are not pushed",
                                           manager->GetModalCount(), name.CStr()));
        named = true;
        return TString();
    }
    named = false;
    auto* modal = new TModalWindow();
    modal->SetName(name);
    manager->PushModal(modal);
    SetTopModal(modal);
    return modal->GetIdString();
}

// ---- the current-window stack

void TWindowScript::SetTopModal(TWindow* modal) {
    mWindows.clear();
    mStandIns.clear();
    if (modal) PushWindow(modal);
}

void TWindowScript::PushWindow(TWindow* window) {
    mWindows.push_back(window);
    mStandIns.push_back(false);
}

void TWindowScript::PushStandIn(TWindow* window) {
    mWindows.push_back(window);
    mStandIns.push_back(true);
}

bool TWindowScript::IsCurrentStandIn() const {
    return !mStandIns.empty() && mStandIns.back();
}

void TWindowScript::PopWindow() {
    if (mWindows.size() > 1) {
        mWindows.pop_back();
        mStandIns.pop_back();
    }
}

void TWindowScript::OnWindowDestroyed(TWindow* window) {
    if (!window) return;
    std::replace(mWindows.begin(), mWindows.end(), window, static_cast<TWindow*>(nullptr));
}

bool TWindowScript::SetScriptFlag(bool on) {
    const bool previous = mScriptFlag;
    mScriptFlag = on;
    return previous;
}

// ---- messages and commands

bool TWindowScript::IsWaitingForMessage() const {
    return mCoroutineState == kWaitingForMessage && mWaitingIn && mWaitingIn == GetLuaState() &&
           lua_status(mWaitingIn) == LUA_YIELD;
}

void TWindowScript::PushMessage(lua_State* L, TMessage* message) {
    if (!message) message = new TMessage(TMessage::kCommandOnly, "", 0);
    if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
        if (!wrapper->GetValue().Push(L)) lua_pushnil(L);
        delete wrapper;
        return;
    }
    PushLuaMessage(L, message);
}

void TWindowScript::AppendToQueue(const char* queue) {
    lua_State* L = GetOwnState();
    lua_pushstring(L, queue);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TTABLE) {
        WriteLog(TString::Format("ERROR: %s is a %s, not a table; a new one is made", queue,
                                 lua_typename(L, lua_type(L, -1))));
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, queue);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_insert(L, -2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

bool TWindowScript::QueueMessage(TMessage* message, TLuaFunction* command) {
    lua_State* own = GetOwnState();
    if (!own) {
        delete message;
        delete command;
        return true;
    }
    if (IsWaitingForMessage()) {
        lua_State* co = GetLuaState();
        PushMessage(co, message);
        int count = 1;
        if (command && command->Push(co)) ++count;
        delete command;
        if (Resume(count) != LUA_YIELD) mCoroutineState = kEnded;
        return true;
    }
    const int top = lua_gettop(own);
    if (message) {
        PushMessage(own, message);
        AppendToQueue("gMessageQueue");
    }
    if (command) {
        if (command->Push(own)) AppendToQueue("gCommandQueue");
        delete command;
    }
    lua_settop(own, top);
    return true;
}

int TWindowScript::LuaHandleGetMessage(lua_State* L) {
    if (!IsInOwnCoroutine(L))
        return luaL_error(L, "HandleGetMessage waits only inside the dialog coroutine of the window script");
    if (lua_gettop(L) >= 1 && !lua_isnil(L, 1)) {
        const double ms = lua_tonumber(L, 1);
        // Negative and NaN waits wake at the next pass.
        const int period = std::isnan(ms) || ms < 0.0 ? 0 : LuaNumberToInt(ms);
        Schedule(static_cast<uint32_t>(period), 1);
    } else {
        Stop();
    }
    mCoroutineState = kWaitingForMessage;
    mWaitingIn = L;
    lua_settop(L, 0);
    lua_pushstring(L, "gYieldResult");
    lua_rawget(L, LUA_GLOBALSINDEX);
    return lua_yield(L, 1);
}

bool TWindowScript::InjectFunction() {
    lua_State* own = GetOwnState();
    if (!own) return false;
    if (IsWaitingForMessage()) {
        lua_State* co = GetLuaState();
        lua_pushnil(co);
        lua_xmove(own, co, 1);
        // The function has reached the coroutine: whatever the resume answers, it ran there.
        Resume(2);
        return true;
    }
    AppendToQueue("gCommandQueue");
    return true;
}

int TWindowScript::Resume(int nargs) {
    // The passes for the deferred natives are one run: a script deferring in a loop spends its
    // budget like any other that never waits.
    TLuaBudget::TRun run(GetOwnState());
    // One pass per deferred native the coroutine asks for, as many as it likes: a loop, not a
    // call per answer, or a script deferring in a loop would run the stack out.
    for (;;) {
        if (IsInOwnCoroutine(GetLuaState())) return TScript::Resume(nargs);  // refused and logged there
        if (mCoroutineState != kEnded) mCoroutineState = kResumed;
        mWaitingIn = nullptr;
        const int status = TScript::Resume(nargs);
        if (status != LUA_YIELD) return status;

        lua_State* own = GetOwnState();
        lua_pushstring(own, "gDeferredCommand");
        lua_rawget(own, LUA_GLOBALSINDEX);
        if (!lua_isfunction(own, -1)) {
            lua_pop(own, 1);
            return status;
        }
        lua_pushstring(own, "gDeferredCommand");
        lua_pushnil(own);
        lua_rawset(own, LUA_GLOBALSINDEX);
        if (CallProtected(own, 0, 1, "running a deferred command", true) != 0) {
            lua_pushnil(own);
            // Past the budget the error goes on in the coroutine, whose command's protected call
            // reports it once and takes the coroutine back to waiting.
            if (TLuaBudget* budget = GetInstructionBudget()) budget->RaiseAgain();
        }
        lua_State* co = GetLuaState();
        if (co != own) {
            lua_xmove(own, co, 1);
        }
        nargs = 1;
    }
}

} // namespace OC50
