#include "core/windows/TScript.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "core/windows/TLuaBudget.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TLuaTable.h"
#include "core/windows/TLuaThread.h"
#include "core/windows/TScriptCode.h"
#include "core/windows/lua_string_limits.h"
#include "core/windows/lua_binding.h"
#include "core/windows/script_libraries.h"

namespace OC50 {

namespace {

// Registry key of the script that made (or adopted) a state. The global _SCRIPT says the
// same to Lua, but a script may overwrite its globals; the registry it cannot reach.
constexpr const char* kScriptKey = "qz.script";

constexpr const char* kDumpTableText =
    "function _Internal_DumpEntry( key, value, indent )\n"
    "  local pad = string.rep( ' ', indent )\n"
    "  if type( value ) == 'table' then\n"
    "    return pad .. tostring( key ) .. ' -> {\\n' .. _Internal_DumpTable( value, indent + 2 ) .. pad .. '}\\n'\n"
    "  end\n"
    "  return pad .. tostring( key ) .. ' -> ' .. tostring( value ) .. '\\n'\n"
    "end\n"
    "function _Internal_DumpTable( t, indent )\n"
    "  if indent > 10 then return string.rep( ' ', indent ) .. '...\\n' end\n"
    "  local parts = {}\n"
    "  table.foreach( t, function( k, v ) parts[#parts + 1] = _Internal_DumpEntry( k, v, indent ) end )\n"
    "  return table.concat( parts )\n"
    "end\n"
    "function DumpTable( t ) DebugOut( 'Dump Table: \\n' .. _Internal_DumpTable( t, 2 ) ) end\n"
    "Dumptable = DumpTable\n";

// Each closure keeps its own arguments (count included, so trailing nils survive). The host
// calls it as its own work, so it reads no global a script could replace.
constexpr const char* kGetClosureText =
    "local select, unpack = select, unpack\n"
    "function GetClosure( f, ... )\n"
    "  local n = select( '#', ... )\n"
    "  local args = { ... }\n"
    "  return function() return f( unpack( args, 1, n ) ) end\n"
    "end\n";

// File runners are Lua functions so that a wait inside a file run from a coroutine yields
// through them; every loader takes text only. load gathers a reader function's pieces in Lua,
// under the budget, so no script runs inside the parser; an error of the reader goes on from
// load (the budget's too, which the parser's protected call would have swallowed).
// A file run past the budget gets the grace once more on its way out (FileFailed): a script that
// runs a file under its own pcall goes on after the file's own pcall loop spent the grace, as
// after a dialog file it opened.
constexpr const char* kFileRunnersText =
    "local kMax, rawxpcall, grace = ...\n"
    "do\n"
    "  local loadfile, error = loadfile, error\n"
    "  local function finish( ok, ... )\n"
    "    if ok then return ... end\n"
    "    error( ( ... ), 0 )\n"
    "  end\n"
    "  function dofile( name )\n"
    "    local f, e = loadfile( name )\n"
    "    if not f then error( e, 2 ) end\n"
    "    return finish( rawxpcall( f, grace ) )\n"
    "  end\n"
    "end\n"
    "do\n"
    "  local rawload, type, concat = load, type, table.concat\n"
    "  local function refused( size ) return nil, 'a chunk of ' .. size .. ' bytes is past the ' .. kMax .. ' a load takes' end\n"
    "  function load( chunk, name )\n"
    "    if type( chunk ) == 'function' then\n"
    "      local parts, size = {}, 0\n"
    "      while true do\n"
    "        local piece = chunk()\n"
    "        if piece == nil or piece == '' then break end\n"
    "        if type( piece ) ~= 'string' then return nil, 'reader function must return a string' end\n"
    "        size = size + #piece\n"
    "        if size > kMax then return refused( size ) end\n"
    "        parts[#parts + 1] = piece\n"
    "      end\n"
    "      chunk, name = concat( parts ), name or '=(load)'\n"
    "    elseif type( chunk ) == 'string' and #chunk > kMax then\n"
    "      return refused( #chunk )\n"
    "    end\n"
    "    return rawload( chunk, name, 't' )\n"
    "  end\n"
    "  loadstring = load\n"
    "end\n";

// Engine code reads globals raw: a script may give _G an __index that raises (strict mode),
// and these reads run outside any protected call.
void GetGlobalRaw(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

void DiscardDebugOutput(TString) {}

int ToParams(lua_State* L) {
    if (!lua_istable(L, 1)) return 0;
    const int count = static_cast<int>(lua_objlen(L, 1));
    if (count <= 0) return 0;
    if (!lua_checkstack(L, count)) return luaL_error(L, "toparams: too many values (%d)", count);
    for (int i = 1; i <= count; ++i) lua_rawgeti(L, 1, i);
    return count;
}


int Alert(lua_State* L) {
    WriteLog(TString::Format("Lua error: %s", TScript::ErrorText(L, 1)));
    return 0;
}

// Registry key of the traceback the message handler took of the last failure; the report
// that follows the failed call takes it.
constexpr const char* kTracebackKey = "qz.traceback";

} // namespace

int TScript::MessageHandler(lua_State* L) {
    TLuaBudget::NoteWhereFilled(L);
    const TLuaMemory::TEngineWork report(L);
    const TString message = TScript::ErrorText(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kTracebackKey);
    LuaPushString(L, message);
    return 1;
}

namespace {

// Registry keys of the traceback dofile's handler kept, and of the error it kept it for.
constexpr const char* kFileTracebackKey = "qz.filetraceback";
constexpr const char* kFileErrorKey = "qz.fileerror";

// dofile's message handler, called where the error is raised: a run past its budget gets the
// grace once more, so the script's own pcall around the file goes on; any other error keeps the
// traceback of where it was raised, for the report of a coroutine it ends (the file's frames
// are gone once dofile raises it again).
int FileFailed(lua_State* L) {
    TLuaBudget::NoteWhereFilled(L);
    const TLuaBudget* budget = TLuaBudget::Of(L);
    if (budget && budget->IsSpent()) return TLuaBudget::CleanUpGrace(L);
    const TLuaMemory::TEngineWork keeping(L);
    lua_settop(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kFileTracebackKey);
    lua_pushvalue(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kFileErrorKey);
    return 1;
}

// The traceback dofile's handler kept for the error on top of co, if it was that error's; the
// kept one is let go either way.
TString TakeFileTraceback(lua_State* L, lua_State* co) {
    TString traceback;
    lua_getfield(L, LUA_REGISTRYINDEX, kFileErrorKey);
    lua_pushvalue(co, -1);
    lua_xmove(co, L, 1);
    if (!lua_isnil(L, -2) && lua_rawequal(L, -1, -2)) {
        lua_getfield(L, LUA_REGISTRYINDEX, kFileTracebackKey);
        if (lua_type(L, -1) == LUA_TSTRING) traceback = LuaArgToString(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kFileErrorKey);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kFileTracebackKey);
    return traceback;
}

// Registry key of the engine's GetClosure, which the host calls: the global a script can replace.
const char kGetClosureKey = 0;

// Registry key of the message handler, made with the state: a handler pushed for each call
// would allocate where a script that filled its state has left nothing.
const char kHandlerKey = 0;

// lua_pcall with the message handler: leaves the results, or the error's text.
int PcallWithHandler(lua_State* L, int nargs, int nresults) {
    const int base = lua_gettop(L) - nargs;
    lua_pushlightuserdata(L, const_cast<char*>(&kHandlerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        const TLuaMemory::TEngineWork pushing(L);
        lua_pushcfunction(L, &TScript::MessageHandler);
    }
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    return status;
}


int Panic(lua_State* L) {
    WriteLogPastGate(TString::Format("ERROR: unprotected Lua error: %s", TScript::ErrorText(L, -1)));
    return 0;
}

// loadfile( name ): the file's chunk through the engine's file layer, or nil and a message.
int LoadFile(lua_State* L) {
    int status = 0;
    {
        // No name would mean standard input, which a game never reads.
        const bool noName = lua_isnoneornil(L, 1);
        const TString name = LuaArgToString(L, 1);
        TString error;
        std::shared_ptr<TScriptCode> code = noName ? nullptr : LoadScriptCode(name, TString(), &error);
        if (!code && noName) error = "can't open NULL filename";
        if (!code) {
            LuaPushString(L, error.IsEmpty() ? TString::FormatPrintf("cannot open %s: %s", name.CStr(), std::strerror(ENOENT)) : error);
            status = LUA_ERRFILE;
        } else {
            status = code->Load(L, name);
        }
    }
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void PushAlert(lua_State* L) {
    GetGlobalRaw(L, "_ALERT");
    if (lua_isfunction(L, -1)) return;
    lua_pop(L, 1);
    lua_pushcfunction(L, &Alert);
}

// Start-up chunks run without a handler; their failures are ignored. A number given is the
// chunk's argument.
void RunQuietly(lua_State* L, const char* text, const char* name, long argument = 0,
                size_t length = std::string::npos) {
    const int top = lua_gettop(L);
    TLuaBudget::MarkLibraryChunk(L, name);
    if (length == std::string::npos) length = std::char_traits<char>::length(text);
    if (luaL_loadbufferx(L, text, length, name, "t") == 0) {
        lua_pushinteger(L, argument);
        lua_pcall(L, 1, LUA_MULTRET, 0);
    }
    lua_settop(L, top);
}

} // namespace

TString TScript::ErrorText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) return LuaArgToString(L, index);
    return TString::Format("(error object is a %s value)", luaL_typename(L, index));
}

TString TScript::TakeTraceback(lua_State* L) {
    const TLuaMemory::TEngineWork report(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kTracebackKey);
    TString traceback = lua_isstring(L, -1) ? LuaArgToString(L, -1) : TString();
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kTracebackKey);
    return traceback;
}

bool IsLuaJitDisabled() {
    static const bool disabled = GetSettingBool("nojit");
    return disabled;
}

TScript* TScript::FromState(lua_State* L) {
    if (!L) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kScriptKey);
    auto* script = static_cast<TScript*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return script;
}

TScript::TScript(lua_State* state, const TScriptLimits& limits) {
    Stop();
    if (state) {
        mState = state;
        if (TScript* owner = FromState(state)) {
            // A coroutine shares its owner's globals: initialising them again would undo what
            // scripts installed since (console hooks, package.path).
            mRoot = owner->mRoot;
            mPackagePath = owner->mPackagePath;
            return;
        }
    } else {
        // A counted allocator where the interpreter takes one (it does on 64-bit builds with
        // 64-bit object references, as Debian's); else its own, uncounted.
        mMemory = std::make_unique<TLuaMemory>();
        mMemory->SetCap(limits.memoryCap, limits.owner);
        mState = lua_newstate(&TLuaMemory::Allocate, mMemory.get());
        if (!mState) {
            mMemory.reset();
            mState = luaL_newstate();
            if (mState)
                WriteLog(TString::FormatPrintf("Warning: %s: the interpreter takes no counting allocator; the state "
                                               "has no memory cap",
                                               limits.owner));
        }
        if (!mState) {
            WriteLog("ERROR: cannot create a Lua state");
            return;
        }
        mOwnsState = true;
        lua_atpanic(mState, &Panic);
    }
    mRoot = mState;
    mStateLife = std::make_shared<lua_State*>(mState);
    lua_pushlightuserdata(mState, this);
    lua_setfield(mState, LUA_REGISTRYINDEX, kScriptKey);
    Init();
    lua_pushlightuserdata(mState, this);
    lua_setfield(mState, LUA_GLOBALSINDEX, "_SCRIPT");
    SetPackagePath(kDefaultPackagePath);
    mBudget = std::make_unique<TLuaBudget>(mRoot, limits.budget);
}

TScript::~TScript() {
    mRunningThread.reset();
    ReleaseWrappers();
    mBudget.reset();
    if (!mStateLife) return;
    mStateLife.reset();
    if (mOwnsState) {
        lua_gc(mState, LUA_GCCOLLECT, 0);
        lua_close(mState);
    } else {
        lua_pushnil(mState);
        lua_setfield(mState, LUA_REGISTRYINDEX, kScriptKey);
    }
}

void TScript::Init() {
    lua_State* L = mState;
    OpenScriptLibraries(L);

    lua_pushlightuserdata(L, const_cast<char*>(&kHandlerKey));
    lua_pushcfunction(L, &TScript::MessageHandler);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, &Alert);
    lua_setfield(L, LUA_GLOBALSINDEX, "_ALERT");
    LuaPushFunctionClosure(L, &DiscardDebugOutput);
    lua_setfield(L, LUA_GLOBALSINDEX, "DebugOut");
    LuaPushFunctionClosure(L, &ToParams);
    lua_setfield(L, LUA_GLOBALSINDEX, "toparams");
    LuaPushFunctionClosure(L, &LoadFile);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");

    RunQuietly(L, kDumpTableText, "DumpTable");
    RunQuietly(L, kGetClosureText, "GetClosure");
    lua_pushlightuserdata(L, const_cast<char*>(&kGetClosureKey));
    GetGlobalRaw(L, "GetClosure");
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The interpreter's own xpcall, which calls its handler where the error is raised: the
    // budget, made after, gives scripts one of its own.
    TLuaBudget::MarkLibraryChunk(L, "FileRunners");
    const int top = lua_gettop(L);
    if (luaL_loadbufferx(L, kFileRunnersText, std::char_traits<char>::length(kFileRunnersText), "FileRunners", "t") ==
        0) {
        lua_pushinteger(L, kMaxLoadBytes);
        GetGlobalRaw(L, "xpcall");
        lua_pushcfunction(L, &FileFailed);
        lua_pcall(L, 3, 0, 0);
    }
    lua_settop(L, top);
    InstallStringLimits(L);
}

void TScript::SetPackagePath(const TString& path) {
    const TString text = TString("package.path='") + path + "' ;";
    const int top = lua_gettop(mRoot);
    if (luaL_loadstring(mRoot, text.CStr()) == 0) lua_pcall(mRoot, 0, 0, 0);
    lua_settop(mRoot, top);
    mPackagePath = path;
}

lua_State* TScript::GetLuaState() const {
    const TScript* script = this;
    while (script->mRunningThread) script = script->mRunningThread.get();
    return script->mState;
}

bool TScript::IsThread() const {
    return false;
}

bool TScript::IsYielded() const {
    lua_State* L = GetLuaState();
    return L && lua_status(L) == LUA_YIELD;
}

bool TScript::IsInOwnCoroutine(lua_State* L) const {
    const TScript* inner = this;
    while (inner->mRunningThread) inner = inner->mRunningThread.get();
    return inner != this && inner->mState == L && inner->mResuming;
}

bool TScript::InjectFunction() {
    lua_pop(mRoot, 1);
    return false;
}

TLuaThread* TScript::CreateThread() {
    return new TLuaThread(mRoot);
}

int TScript::RunFunction() {
    if (!mRoot) return LUA_ERRRUN;
    lua_State* L = GetLuaState();
    if (lua_gettop(L) == 0) {
        WriteLog("ERROR: TScript::RunFunction without a function on the stack");
        return LUA_ERRRUN;
    }
    if (L != mRoot) lua_xmove(L, mRoot, 1);
    return RunOnOwnState();
}

int TScript::RunOnOwnState() {
    lua_State* L = mRoot;
    ReleaseWrappers();
    TLuaBudget::TRun run(L);

    if (IsYielded()) {
        // The coroutine waits: offer the function for later (the window script queues it).
        // The engine's work, however full the script left the state (its own GetClosure, not the
        // global a script may replace); the run that hands the function on is capped again.
        const TLuaMemory::TEngineWork offering(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kGetClosureKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_isfunction(L, -1)) {
            lua_insert(L, -2);
            const int status = PcallWithHandler(L, 1, 1);
            if (status != 0) return status;
        } else {
            lua_pop(L, 1);
        }
        TLuaFunction closure(L);
        closure.Push();
        if (InjectFunction()) return 0;
        closure.Push();
    }

    const int status = PcallWithHandler(L, 0, 1);
    if (status != 0) return status;
    if (!lua_isfunction(L, -1) || IsYielded()) return 0;

    const TScript* inner = this;
    while (inner->mRunningThread) inner = inner->mRunningThread.get();
    if (inner->mResuming) {
        // Replacing the coroutine would delete it while it runs.
        WriteLog("ERROR: a function answered from inside the running coroutine does not start a new one");
        return 0;
    }
    if (GetTimeSinceDue() == -1) Schedule(0, 1);
    mRunningThread.reset();
    if (IsThread()) return 0;
    // The coroutine is the engine's: a script that filled the state gets its error in it.
    const TLuaMemory::TEngineWork making(L);
    TLuaThread* thread = CreateThread();
    mRunningThread.reset(thread);
    lua_xmove(L, thread->mState, 1);
    Resume(0);
    return 0;
}

int TScript::CallProtected(lua_State* L, int nargs, int nresults, const TString& phase, bool budgetGoesOn) {
    int status = 0;
    bool spent = false;
    {
        TLuaBudget::TRun run(L);
        status = PcallWithHandler(L, nargs, nresults);
        spent = run.Spent();
    }
    if (status == 0) return 0;
    // The report is the engine's, however full the script left the state.
    const TLuaMemory::TEngineWork report(L);
    if (phase.IsNotEmpty() && !(budgetGoesOn && spent)) {
        const TString text = ErrorReport(ErrorText(L, -1), phase);
        ReportError(L, text, text, TakeTraceback(L));
    }
    lua_pop(L, 1);
    return status;
}

int TScript::Resume(int nargs) {
    if (!mState) return LUA_ERRRUN;
    const TScript* inner = this;
    while (inner->mRunningThread) inner = inner->mRunningThread.get();
    if (inner->mResuming) {
        WriteLog("ERROR: a coroutine cannot resume itself");
        return LUA_ERRRUN;
    }
    ReleaseWrappers();
    if (mRunningThread) {
        const int status = mRunningThread->Resume(nargs);
        if (status != LUA_YIELD) mRunningThread.reset();
        return status;
    }
    // Only a coroutine can be resumed; a plain script has nothing suspended.
    if (!IsThread()) return 0;

    lua_State* co = mState;
    int status = 0;
    {
        TLuaBudget::TRun run(co);
        mResuming = true;
        status = lua_resume(co, nargs);
        mResuming = false;
    }
    if (status != 0 && status != LUA_YIELD) {
        // The report is the engine's, however full the script left the state.
        const TLuaMemory::TEngineWork report(mRoot);
        // The dead coroutine's stack still holds the frames the error went through.
        const TString message = ErrorText(co, -1);
        luaL_traceback(mRoot, co, nullptr, 0);
        TString trace = LuaArgToString(mRoot, -1);
        lua_pop(mRoot, 1);
        // An error a file raised, which dofile raised again: where it was raised.
        const TString kept = TakeFileTraceback(mRoot, co);
        if (kept.IsNotEmpty()) trace = kept;
        const TString text = ErrorReport(message, "resuming the script's coroutine");
        ReportError(mRoot, text, text, trace);
    }
    // What the coroutine yielded or answered is not used; the next resume brings its own values.
    lua_settop(co, 0);
    return status;
}

bool TScript::Animate() {
    // The frame's scripts have spent their time: the coroutine's timer waits for the next.
    if (TLuaBudget::FrameSpent()) return true;
    const int status = Resume(0);
    if (status != LUA_YIELD || !IsYielded()) {
        Stop();
        mRunningThread.reset();
    }
    return true;
}

void TScript::DoLuaString(const TString& code, int length) {
    lua_State* L = mRoot;
    if (!L) return;
    const int top = lua_gettop(L);
    int size = code.ByteLength();
    if (length >= 0 && length < size) size = length;
    const char* phase = "parsing";
    int status = luaL_loadbufferx(L, code.CStr(), static_cast<size_t>(size), code.CStr(), "t");
    if (status == 0) {
        phase = "running";
        status = RunOnOwnState();
        if (status == 0) {
            lua_settop(L, top);
            return;
        }
    }
    ReportFailure(L, phase, code);
    lua_settop(L, top);
}

bool TScript::RunChunk(const TString& code) {
    lua_State* L = mRoot;
    if (!L) return false;
    const int top = lua_gettop(L);
    int status = luaL_loadbufferx(L, code.CStr(), static_cast<size_t>(code.ByteLength()), code.CStr(), "t");
    const char* phase = "parsing";
    if (status == 0) {
        phase = "running";
        TLuaBudget::TRun run(L);
        status = PcallWithHandler(L, 0, 0);
    }
    if (status != 0) ReportFailure(L, phase, code);
    lua_settop(L, top);
    return status == 0;
}

void TScript::RunEngineText(const TString& code, const char* name) {
    if (mRoot) RunQuietly(mRoot, code.CStr(), name, 0, static_cast<size_t>(code.ByteLength()));
}

TString TScript::ErrorReport(const TString& message, const TString& phase) {
    return TString::Format("Lua Error: %s\n\twhen %s", message, phase);
}

void TScript::ReportFailure(lua_State* L, const char* phase, const TString& code) {
    const TLuaMemory::TEngineWork report(L);
    if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER) return;
    const TString text = ErrorReport(LuaArgToString(L, -1), TString(phase));
    ReportError(L, text, TString::Format("DoLuaString %s %s", text, code), TakeTraceback(L));
}

void TScript::ReportError(lua_State* L, const TString& text, const TString& logLine, const TString& traceback) {
    // A run of another state inside a run (an asset list) that the outer run's time ended: the
    // outer run's line names the script that spent it.
    TLuaBudget::RunReported(L);
    if (const TLuaBudget* budget = TLuaBudget::Of(L); budget && budget->EndedForOuter()) return;
    const TLuaMemory::TEngineWork report(L);
    // The report of how a run ended: the lines the run wrote do not push it out.
    WriteLogPastGate(traceback.IsEmpty() ? logLine : logLine + "\n" + traceback);
    const int top = lua_gettop(L);
    GetGlobalRaw(L, "LuaErrorMessage");
    if (!lua_isnil(L, -1)) {
        // Protected: a failing hook must not take the program down; its own failure is only
        // logged, never handed to itself again. Pushed before the run, as the engine's work.
        lua_pushcfunction(L, &Alert);
        lua_insert(L, -2);
        LuaPushString(L, text);
        // The hook's run is the frame's like any other: a failing run that spent the frame leaves
        // it the headroom at most.
        int status = 0;
        {
            TLuaBudget::TRun run(L);
            status = lua_pcall(L, 1, 0, -3);
        }
        // The handler has logged how the hook failed.
        if (status != 0) TLuaBudget::RunReported(L);
    }
    lua_settop(L, top);
}

bool TScript::DoLuaFile(const TString& file) {
    lua_State* L = mRoot;
    if (!L) return false;
    const int top = lua_gettop(L);
    if (file.IsEmpty() || !FileExists(file)) return false;
    TString error;
    std::shared_ptr<TScriptCode> code = LoadScriptCode(file, mPackagePath, &error);
    const int loaded = code ? code->Load(L, file) : LUA_ERRFILE;
    if (loaded != 0) {
        PushAlert(L);
        if (error.IsNotEmpty() || !code)
            LuaPushString(L, error);
        else
            lua_pushvalue(L, -2);
        TLuaBudget::TRun run(L);
        lua_pcall(L, 1, 0, 0);
        lua_settop(L, top);
        return false;
    }
    const int status = RunOnOwnState();
    const TLuaMemory::TEngineWork report(L);
    if (status != 0 && (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
        const TString text = ErrorReport(LuaArgToString(L, -1), TString("running ") + file);
        ReportError(L, text, text, TakeTraceback(L));
    }
    lua_settop(L, top);
    if (status != 0) {
        WriteLog(TString::Format("Failed to run script %s: %d", file, status));
        return false;
    }
    return true;
}

void TScript::AddWrapper(TLuaObjectWrapper* wrapper) {
    if (!wrapper) return;
    TScript* owner = FromState(mState);
    (owner ? owner : this)->mWrappers.emplace_back(wrapper);
}

void TScript::ReleaseWrappers() {
    if (!mState) return;
    TScript* owner = FromState(mState);
    if (!owner) owner = this;
    // Moved out first: a wrapper's destructor may register another.
    std::vector<std::unique_ptr<TLuaObjectWrapper>> dying = std::move(owner->mWrappers);
    owner->mWrappers.clear();
}

double TScript::PopNumber() {
    lua_State* L = GetLuaState();
    if (!L || lua_gettop(L) == 0) return 0.0;
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

TString TScript::PopString() {
    lua_State* L = GetLuaState();
    if (!L || lua_gettop(L) == 0) return TString();
    TString value = LuaArgToString(L, -1);
    lua_pop(L, 1);
    return value;
}

TColor TScript::PopColor() {
    return PopColor(GetLuaState());
}

TColor TScript::PopColor(lua_State* L) {
    if (!L || lua_gettop(L) == 0) return TColor();
    float channels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (lua_istable(L, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, -1, i + 1);
            channels[i] = LuaNumberToFloat(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return TColor(channels[0], channels[1], channels[2], channels[3]);
}

bool TScript::PopBool() {
    return PopBool(GetLuaState());
}

bool TScript::PopBool(lua_State* L) {
    if (!L || lua_gettop(L) == 0) return false;
    bool value = false;
    switch (const int type = lua_type(L, -1)) {
    case LUA_TNIL:
        break;
    case LUA_TBOOLEAN:
        value = lua_toboolean(L, -1) != 0;
        break;
    case LUA_TNUMBER:
        // A NaN is not 0, so it reads true.
        value = lua_tonumber(L, -1) != 0.0;
        break;
    case LUA_TSTRING:
        WriteLog(TString::Format("PopBool used on lua string %s", LuaArgToString(L, -1)));
        break;
    default:
        WriteLog(TString::Format("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)", type));
        break;
    }
    lua_pop(L, 1);
    return value;
}

void TScript::SetGlobalString(const TString& name, const TString& value) {
    if (!mRoot) return;
    LuaPushString(mRoot, name);
    LuaPushString(mRoot, value);
    lua_rawset(mRoot, LUA_GLOBALSINDEX);
}

std::unique_ptr<TLuaTable> TScript::GetGlobalTable(const TString& name) {
    if (!mRoot) return nullptr;
    LuaPushString(mRoot, name);
    lua_rawget(mRoot, LUA_GLOBALSINDEX);
    if (!lua_istable(mRoot, -1)) {
        lua_pop(mRoot, 1);
        return nullptr;
    }
    return std::make_unique<TLuaTable>(mRoot);  // takes and pops the table
}

} // namespace OC50
