#include "core/windows/TLuaBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "core/windows/TLuaMemory.h"
#include "core/windows/lua_binding.h"
#include "platform/os/os_thread.h"

namespace OC50 {

namespace {

// The registry key of a state's budget: the address of this constant.
const char kBudgetKey = 0;

void PushKey(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kBudgetKey));
}

// The registry key of a state's library chunk names: the address of this constant.
const char kLibraryChunksKey = 0;

bool IsLibraryChunk(lua_State* L, const char* source) {
    lua_pushlightuserdata(L, const_cast<char*>(&kLibraryChunksKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool found = false;
    for (int i = 1; !found && lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        const bool listed = lua_type(L, -1) == LUA_TSTRING;
        found = listed && std::strcmp(lua_tostring(L, -1), source) == 0;
        lua_pop(L, 1);
        if (!listed) break;
    }
    lua_pop(L, 1);
    return found;
}

// "file:line: " of the innermost Lua frame outside the library chunks (a loop calling a library
// function is the script's), else of the innermost Lua frame; native frames have no line.
void FindWhere(lua_State* L, std::string* where) {
    constexpr int kMostLevels = 1000;
    lua_Debug ar;
    std::string innermost;
    for (int level = 0; level < kMostLevels && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
        std::string here = std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
        if (!IsLibraryChunk(L, ar.source)) {
            *where = here;
            return;
        }
        if (innermost.empty()) innermost = here;
    }
    *where = innermost;
}

// The place and the message with "%ld" replaced by the budget; apart from Raise, whose frame must
// hold nothing with a destructor when lua_error jumps.
void PushMessage(lua_State* L, const std::string& where, const char* message, long instructions) {
    std::string text = message ? message : "";
    const std::size_t at = text.find("%ld");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(instructions));
    text.insert(0, where);
    lua_pushlstring(L, text.data(), text.size());
}

// The JIT off for good: without the "jit" library a script cannot switch it on again.
void KeepJitOff(lua_State* L) {
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, LUA_JITLIBNAME);
    lua_pushstring(L, LUA_LOADLIBNAME);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaded");
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_setfield(L, -2, LUA_JITLIBNAME);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// The budget's error comes from the count hook, and a message handler that runs while such an
// error unwinds runs with the hooks off: xpcall calls its handler once the call has unwound.
constexpr const char* kXpcallText =
    "do\n"
    "  local pcall = pcall\n"
    "  local function finish( handler, ok, ... )\n"
    "    if ok then return true, ... end\n"
    "    local handled, result = pcall( handler, ( ... ) )\n"
    "    if handled then return false, result end\n"
    "    return false, 'error in error handling'\n"
    "  end\n"
    "  function xpcall( f, handler, ... ) return finish( handler, pcall( f, ... ) ) end\n"
    "end\n";

std::chrono::milliseconds gTimeLimit{1000};

// The budget whose run is the innermost open on this thread: the log lines written meanwhile
// are its.
thread_local TLuaBudget* tOpenBudget = nullptr;
thread_local long tFaultyRunsEnded = 0;

// The frame open on this thread and the outermost run in it.
struct TFrameState {
    int frames = 0;
    // The script time of the frame's runs that ended.
    qzos::ThreadCpuClock::duration spent{};
    bool runOpen = false;
    qzos::ThreadCpuClock::duration runStart{};
};
thread_local TFrameState tFrame;

// The line of a run past its budget that no host has reported yet.
thread_local std::string tUnreported;

void WriteUnreported() {
    if (tUnreported.empty()) return;
    const std::string line = std::exchange(tUnreported, std::string());
    WriteLogPastGate(TString(line.c_str(), static_cast<int>(line.size())));
}

qzos::ThreadCpuClock::duration ScriptNow() {
    return LuaNativeClock().ScriptTime(qzos::ThreadCpuClock::now());
}

// What the frame's scripts have taken, the open run's time so far included. Outside a frame the
// outermost run is a frame of its own.
qzos::ThreadCpuClock::duration FrameUsed() {
    qzos::ThreadCpuClock::duration used = tFrame.frames > 0 ? tFrame.spent : qzos::ThreadCpuClock::duration{};
    if (tFrame.runOpen) used += ScriptNow() - tFrame.runStart;
    return used;
}

// How often the hook reads the thread's clock, on the wall clock.
constexpr std::chrono::milliseconds kClockReadEvery{1};

int LessThan(lua_State* L) {
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

// table.sort with the interpreter's own order compares without a call the hook sees: a sort of
// long strings would run for a minute without one counted instruction. A native order, called
// for each comparison, is seen and counted.
int CountedSort(lua_State* L) {
    lua_settop(L, 2);
    if (lua_isnil(L, 2)) {
        lua_pushcfunction(L, &LessThan);
        lua_replace(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 0);
    return 0;
}

void CountSortComparisons(lua_State* L) {
    lua_pushstring(L, LUA_TABLIBNAME);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "sort");
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, &CountedSort, 1);
            lua_pushstring(L, "sort");
            lua_insert(L, -2);
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// The registry key of the interpreter's own xpcall: the address of this constant.
const char kRawXpcallKey = 0;

void WrapXpcall(lua_State* L) {
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kRawXpcallKey));
    lua_pushstring(L, "xpcall");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX);
    TLuaBudget::MarkLibraryChunk(L, "xpcall");
    if (luaL_loadbuffer(L, kXpcallText, std::char_traits<char>::length(kXpcallText), "xpcall") == 0)
        lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
}

} // namespace

TLuaBudget::TLuaBudget(lua_State* L, const TOptions& options) : mState(L), mOptions(options) {
    if (mOptions.hookEvery < 1) mOptions.hookEvery = 1;
    SetLogLineGate(&TLuaBudget::AllowLine);
    if (!mState) return;
    KeepJitOff(mState);
    WrapXpcall(mState);
    CountSortComparisons(mState);
    PushKey(mState);
    lua_pushlightuserdata(mState, this);
    lua_rawset(mState, LUA_REGISTRYINDEX);
    Reset();
}

TLuaBudget::~TLuaBudget() {
    WriteUnreported();
    if (!mState) return;
    lua_sethook(mState, nullptr, 0, 0);
    PushKey(mState);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaBudget::MarkLibraryChunk(lua_State* L, const char* chunkName) {
    // A chunk run again under its name (each window type's) is listed once.
    if (!L || !chunkName || IsLibraryChunk(L, chunkName)) return;
    lua_pushlightuserdata(L, const_cast<char*>(&kLibraryChunksKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kLibraryChunksKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushstring(L, chunkName);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

void TLuaBudget::PushRawXpcall(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRawXpcallKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

TLuaBudget* TLuaBudget::Of(lua_State* L) {
    if (!L) return nullptr;
    PushKey(L);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* budget = static_cast<TLuaBudget*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return budget;
}

void TLuaBudget::Arm(int every) {
    lua_sethook(mState, &TLuaBudget::Hook, LUA_MASKCOUNT | LUA_MASKCALL, every);
}

void TLuaBudget::SetTimeLimit(std::chrono::milliseconds limit) {
    gTimeLimit = limit;
    SetNativeScriptShare(limit / 10);
}

std::chrono::milliseconds TLuaBudget::GetTimeLimit() {
    return gTimeLimit;
}

std::chrono::milliseconds TLuaBudget::Headroom() {
    return gTimeLimit / 4;
}

TLuaBudget::TFrame::TFrame() {
    if (tFrame.frames++ > 0) return;
    mOpened = true;
    tFrame.spent = {};
}

TLuaBudget::TFrame::~TFrame() {
    --tFrame.frames;
    if (mOpened) {
        tFrame.spent = {};
        WriteUnreported();
    }
}

void TLuaBudget::RunReported(lua_State* L) {
    tUnreported.clear();
    if (TLuaBudget* budget = Of(L)) budget->mReported = true;
}

bool TLuaBudget::FrameSpent() {
    return tFrame.frames > 0 && FrameUsed() >= gTimeLimit;
}

qzos::ThreadCpuClock::duration TLuaBudget::FrameScriptTime() {
    return tFrame.frames > 0 ? FrameUsed() : qzos::ThreadCpuClock::duration{};
}


bool TLuaBudget::AllowLine() {
    TLuaBudget* budget = tOpenBudget;
    if (!budget || budget->mDepth == 0) return true;
    if (budget->mLogSilenced) return false;
    if (budget->mLogLines < kLogLinesPerRun) {
        ++budget->mLogLines;
        return true;
    }
    ++budget->mLogLinesLeftOut;
    return false;
}

qzos::ThreadCpuClock::duration TLuaBudget::Elapsed() const {
    return ScriptNow() - mScriptAtStart;
}

qzos::ThreadCpuClock::duration TLuaBudget::ClockedElapsed() {
    const auto wall = std::chrono::steady_clock::now();
    if (wall - mLastRead < kClockReadEvery) return mLastElapsed;
    mLastRead = wall;
    const auto now = qzos::ThreadCpuClock::now();
    // Lua run by a native (a function it calls back): the native's time so far is settled, and
    // what follows is the script's.
    TLuaNativeClock& clock = LuaNativeClock();
    if (clock.depth > 0) clock.Close(now);
    mLastElapsed = clock.ScriptTime(now) - mScriptAtStart;
    return mLastElapsed;
}

void TLuaBudget::Reset() {
    mScriptAtStart = ScriptNow();
    mLimit = gTimeLimit;
    mLastElapsed = {};
    mLastRead = std::chrono::steady_clock::now();
    mPastTime = false;
    mSpentAfter = {};
    mLogLines = 0;
    mLogLinesLeftOut = 0;
    mRun = 0;
    mGraceLeft = 0;
    mSpent = false;
    mWhere.clear();
    mForgiven = false;
    mReported = false;
    mRaisingAlways = false;
    mRaiseOnce = false;
    mRaisedAgain = false;
    Arm(mOptions.hookEvery);
}

void TLuaBudget::Forgive() {
    // Once a run: a script that spends it again before it waits goes on unwinding.
    if (!mSpent || mForgiven) return;
    mForgiven = true;
    mGraceLeft = mOptions.grace;
    mSpentAfter = Elapsed();
    if (mRaisingAlways && mGraceLeft > 0) {
        mRaisingAlways = false;
        Arm(mOptions.hookEvery);
    }
}

void TLuaBudget::Hook(lua_State* L, lua_Debug* ar) {
    TLuaBudget* budget = Of(L);
    if (!budget) return;
    budget->CheckStack(L, static_cast<const char*>(__builtin_frame_address(0)));
    // Collected as it grows, in the run's time: the interpreter would not collect before it
    // refuses an allocation at the cap.
    if (TLuaMemory* memory = TLuaMemory::Of(L)) {
        if (memory->WantsCollection()) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            memory->Collected();
        }
    }
    NoteWhereFilled(L);
    budget->Count(L, ar && ar->event == LUA_HOOKCOUNT ? budget->mOptions.hookEvery : 1);
}

void TLuaBudget::NoteWhereFilled(lua_State* L) {
    TLuaMemory* memory = TLuaMemory::Of(L);
    if (!memory || !memory->WantsFilledAt()) return;
    std::string where;
    FindWhere(L, &where);
    if (!where.empty()) memory->SetFilledAt(where);
}

void TLuaBudget::CheckStack(lua_State* L, const char* here) {
    // The stack grows down.
    const auto at = reinterpret_cast<std::uintptr_t>(here);
    const std::uintptr_t limit = qzos::CurrentThreadStackLimit();
    const bool deep = mStackBase && mDepth > 0 && here < mStackBase && mStackBase - here > kScriptStackBytes;
    const bool nearEnd = limit != 0 && at - limit < static_cast<std::uintptr_t>(kStackMargin);
    if (!deep && !nearEnd) return;
    luaL_where(L, 0);
    lua_pushstring(L, "C stack overflow");
    lua_concat(L, 2);
    lua_error(L);
}

void TLuaBudget::Count(lua_State* L, long instructions) {
    if (mOptions.extraCheck) mOptions.extraCheck(L);
    if (mRaiseOnce) {
        mRaiseOnce = false;
        mGraceLeft = mOptions.grace;
        mSpentAfter = Elapsed();
        if (mGraceLeft > 0)
            Arm(mOptions.hookEvery);
        else
            RaiseAlways();
        Raise(L);
    }
    if (!mRaisingAlways) {
        // The grace has a time limit of its own, the headroom. Lua run outside the
        // host's runs has no start to count from.
        const auto elapsed = mDepth > 0 ? ClockedElapsed() : qzos::ThreadCpuClock::duration{};
        if (!mSpent) {
            mRun += instructions;
            if (mRun <= mOptions.instructions && elapsed <= mLimit) return;
            mSpent = true;
            mPastTime = mRun <= mOptions.instructions;
            mSpentAfter = elapsed;
            mGraceLeft = mOptions.grace;
            if (mGraceLeft <= 0) RaiseAlways();
            Raise(L);
        }
        mGraceLeft -= instructions;
        if (mGraceLeft > 0 && elapsed - mSpentAfter <= Headroom()) return;
        RaiseAlways();
    }
    Raise(L);
}

int TLuaBudget::CleanUpGrace(lua_State* L) {
    if (TLuaBudget* budget = Of(L)) budget->Forgive();
    lua_settop(L, 1);
    return 1;
}

void TLuaBudget::RaiseAgain() {
    if (!mSpent) return;
    // Once a run with a fresh grace, for the script's own clean-up (a dialog file's reader pops
    // its modal); after that at every instruction.
    if (mRaisedAgain) {
        RaiseAlways();
        return;
    }
    mRaisedAgain = true;
    mRaiseOnce = true;
    mRaisingAlways = false;
    Arm(1);
}

void TLuaBudget::SpendOnTime() {
    if (mSpent || mDepth == 0) return;
    mSpent = true;
    mPastTime = true;
    mRaiseOnce = true;
    mRaisingAlways = false;
    Arm(1);
}

void TLuaBudget::Charge(lua_State* L, long instructions) {
    if (instructions > 0) Count(L, instructions);
}

void TLuaBudget::RaiseAlways() {
    mRaisingAlways = true;
    Arm(1);
}

void TLuaBudget::Raise(lua_State* L) {
    // Every raise of a run says where the budget ran out, not where the unwinding has got to.
    if (mWhere.empty()) FindWhere(L, &mWhere);
    PushMessage(L, mWhere, mPastTime ? mOptions.timeMessage : mOptions.message, mOptions.instructions);
    lua_error(L);
}

TLuaBudget::TRun::TRun(lua_State* L) : mState(L), mBudget(Of(L)), mMemory(TLuaMemory::Of(L)) {
    if (mMemory) mEngineWork = mMemory->EnterRun();
    // Inside an engine's native (a dialog file it runs) the time is the script's again.
    TLuaNativeClock& clock = LuaNativeClock();
    mNativeDepth = clock.depth;
    if (clock.depth > 0) {
        clock.Close(TLuaNativeClock::TClock::now());
        clock.depth = 0;
    }
    if (mBudget) {
        mOuterOpen = tOpenBudget;
        tOpenBudget = mBudget;
        mOutermost = !tFrame.runOpen;
        if (mOutermost) {
            WriteUnreported();
            tFrame.runOpen = true;
            tFrame.runStart = ScriptNow();
        }
    }
    if (mBudget && mBudget->mDepth++ == 0) {
        mBudget->Reset();
        mBudget->mStackBase = static_cast<const char*>(__builtin_frame_address(0));
        // What is left of the frame and its headroom, or of the run around it for another
        // state's run: the time a run takes is the frame's whichever state it runs on.
        const qzos::ThreadCpuClock::duration left =
            mOutermost || !mOuterOpen ? gTimeLimit + Headroom() - FrameUsed()
                                      : mOuterOpen->mLimit - mOuterOpen->Elapsed();
        const qzos::ThreadCpuClock::duration limit = gTimeLimit;
        mBudget->mLimit = std::max(qzos::ThreadCpuClock::duration{}, std::min(left, limit));
        mBudget->mNested = !mOutermost && mOuterOpen;
        mBudget->mEndedForOuter = false;
    }
}

TLuaBudget::TRun::~TRun() {
    // Within the run's time: the collection a run causes is the frame's.
    if (mMemory && mMemory->LeaveRun(mEngineWork)) {
        lua_gc(mState, LUA_GCCOLLECT, 0);
        mMemory->Collected();
    }
    if (mBudget) tOpenBudget = mOuterOpen;
    // Lua run outside the host's runs (a finalizer, a test's look) counts against a fresh budget.
    if (mBudget && --mBudget->mDepth == 0) {
        if (mBudget->mSpent || mBudget->mLogLinesLeftOut > 0) ++tFaultyRunsEnded;
        // Ended on the time the run around it had left: that run ends on it too, with its line.
        mBudget->mEndedForOuter = mBudget->mNested && mBudget->mSpent && mBudget->mPastTime;
        if (mBudget->mEndedForOuter && mOuterOpen) mOuterOpen->SpendOnTime();
        if (mBudget->mSpent && !mBudget->mEndedForOuter && !mBudget->mReported && !mBudget->mWhere.empty()) {
            WriteUnreported();
            std::string message = mBudget->mPastTime ? mBudget->mOptions.timeMessage : mBudget->mOptions.message;
            const std::size_t at = message.find("%ld");
            if (at != std::string::npos) message.replace(at, 3, std::to_string(mBudget->mOptions.instructions));
            tUnreported = "Warning: " + mBudget->mWhere + message + "; the script's own pcall caught it";
        }
        if (mBudget->mLogLinesLeftOut > 0)
            WriteLog(TString::FormatPrintf("Warning: a script's run wrote %ld log lines past the %ld a run may; "
                                           "they are left out",
                                           mBudget->mLogLinesLeftOut, kLogLinesPerRun));
        mBudget->Reset();
        mBudget->mStackBase = nullptr;
    }
    TLuaNativeClock& clock = LuaNativeClock();
    const auto now = TLuaNativeClock::TClock::now();
    // Another state's run inside this one (an asset list) is script time to it in full, and the
    // collection after a run is the run's: the frame is charged both.
    if (mOutermost) {
        if (tFrame.frames > 0) tFrame.spent += clock.ScriptTime(now) - tFrame.runStart;
        tFrame.runOpen = false;
    }
    clock.depth = mNativeDepth;
    if (clock.depth > 0) clock.Open(now);
}

long TLuaBudget::FaultyRunsEnded() {
    return tFaultyRunsEnded;
}

long TLuaBudget::TRun::LogLinesLeftOut() const {
    return mBudget ? mBudget->mLogLinesLeftOut : 0;
}

bool TLuaBudget::TRun::Spent() const {
    return mBudget && mBudget->mSpent;
}

} // namespace OC50
