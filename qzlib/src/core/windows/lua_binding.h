#pragma once

// Native functions offered to Lua as globals: a C closure whose first upvalue is a userdata
// holding the object and its member. The argument getters convert loosely (nothing checks
// types); the pushers hand results back. A member that throws, or a binding whose object has
// died, raises a Lua error in the calling script instead of unwinding through the interpreter.

#include <lua.hpp>

#include <chrono>

#include "platform/os/os_clock.h"
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/foundation/TString.h"

namespace OC50 {

// Base of every object whose members are bound into Lua. Closures bound to it keep a share of
// its life flag, so a script that calls one after the object died gets a Lua error, not a call
// on freed memory.
class TLuaBindable {
public:
    TLuaBindable() : mAlive(std::make_shared<bool>(true)) {}
    TLuaBindable(const TLuaBindable&) : TLuaBindable() {}
    TLuaBindable& operator=(const TLuaBindable&) { return *this; }
    virtual ~TLuaBindable() { *mAlive = false; }

    const std::shared_ptr<bool>& GetLuaLifeFlag() const { return mAlive; }

private:
    std::shared_ptr<bool> mAlive;
};

// Argument getters: index counts from 1; a missing argument reads as nil.
// The number truncated toward zero; out-of-range values saturate and NaN gives 0.
int LuaGetInt(lua_State* L, int index);
// The same conversions for a number already read.
int LuaNumberToInt(double value);
// Finite values are kept inside the float range.
float LuaNumberToFloat(double value);
bool LuaGetBool(lua_State* L, int index);
// A string or a number as text; anything else gives the empty text.
TString LuaArgToString(lua_State* L, int index);

void LuaPushInt(lua_State* L, int value);
void LuaPushBool(lua_State* L, bool value);
void LuaPushString(lua_State* L, const TString& value);

// Pushes the error message of a C++ exception caught at the binding boundary.
void LuaPushExceptionMessage(lua_State* L, std::exception_ptr error);

// The time the engine's own natives take (a dialog's windows made, a level loaded), which no
// script's time budget counts: the outermost guarded native call of the thread is timed. What
// one call takes up to NativeScriptShare is the script's all the same, so a loop of calls
// counts in full while one long load counts as its share. Lua a native calls (a run the host
// starts inside one, TLuaBudget::TRun, or a function the native calls itself, which the budget's
// hook sees) is script time again. A call's time is the thread's CPU time and the time it spent
// blocked waiting for another thread (TBlockingWait: the loader, a lock, a thread's end), so a
// loop of natives that wait counts their waits as it counts their work.
struct TLuaNativeClock {
    using TClock = qzos::ThreadCpuClock;
    int depth = 0;
    TClock::time_point openedAt;
    // The thread's blocked time when the open call was opened.
    TClock::duration blockedAt{};
    TClock::duration total{};
    // Time natives spent off the thread's CPU: their blocked time, and a TWaiting's in full.
    TClock::duration waited{};

    static TClock::duration Blocked();

    // The thread's script time: its CPU time and its natives' waits, less the engine's.
    TClock::duration ScriptTime(TClock::time_point now) const {
        if (depth == 0) return now.time_since_epoch() - total + waited;
        const TClock::duration blocked = Blocked() - blockedAt;
        return now.time_since_epoch() + waited + blocked - total - EnginePart(now - openedAt + blocked);
    }
    void Enter() {
        if (depth++ == 0) Open(TClock::now());
    }
    void Leave() {
        if (--depth == 0) Close(TClock::now());
    }
    // The open call is timed from now.
    void Open(TClock::time_point now) {
        openedAt = now;
        blockedAt = Blocked();
    }
    // The open call's time so far is settled; from now on it is timed afresh.
    void Close(TClock::time_point now) {
        const TClock::duration blocked = Blocked() - blockedAt;
        total += EnginePart(now - openedAt + blocked);
        waited += blocked;
        Open(now);
    }
    static TClock::duration EnginePart(TClock::duration call);

    // A native's wait for another thread or the display (a movie's decoder, a present) that is
    // the script's in full, however long: its wall time less its CPU time is charged to the
    // script that called, and not again as the call's blocked time. The time a busy machine kept
    // the thread from running meanwhile is no wait of the script's and is not charged.
    class TWaiting {
    public:
        TWaiting();
        ~TWaiting();
        TWaiting(const TWaiting&) = delete;
        TWaiting& operator=(const TWaiting&) = delete;

    private:
        std::chrono::steady_clock::time_point mWall;
        TClock::time_point mCpu;
        TClock::duration mBlocked;
        std::optional<std::chrono::nanoseconds> mReady;
    };
};
TLuaNativeClock& LuaNativeClock();
// What one native call takes that counts as the script's (a tenth of the run's time limit).
void SetNativeScriptShare(std::chrono::nanoseconds share);

namespace lua_binding_detail {

template <class T> struct Arg;
template <> struct Arg<int> {
    static int Get(lua_State* L, int i) { return LuaGetInt(L, i); }
};
template <> struct Arg<bool> {
    static bool Get(lua_State* L, int i) { return LuaGetBool(L, i); }
};
template <> struct Arg<TString> {
    static TString Get(lua_State* L, int i) { return LuaArgToString(L, i); }
};
template <> struct Arg<const TString&> : Arg<TString> {};
template <> struct Arg<float> {
    static float Get(lua_State* L, int i) { return LuaNumberToFloat(lua_tonumber(L, i)); }
};

inline int Push(lua_State* L, int v) { LuaPushInt(L, v); return 1; }
inline int Push(lua_State* L, bool v) { LuaPushBool(L, v); return 1; }
inline int Push(lua_State* L, const TString& v) { LuaPushString(L, v); return 1; }
// Unsigned results reach Lua from 0 to 4294967295.
inline int Push(lua_State* L, unsigned v) { lua_pushnumber(L, static_cast<lua_Number>(v)); return 1; }
inline int Push(lua_State* L, float v) { lua_pushnumber(L, static_cast<lua_Number>(v)); return 1; }

// A member function pointer is copied into the userdata as bytes; 16 covers every
// non-virtual-base member pointer of the ABI.
constexpr std::size_t kMemberBytes = 16;

// Upvalue 1 of a member closure. Made with placement new; its __gc runs the destructor.
struct TMemberBinding {
    std::shared_ptr<bool> alive;
    void* object = nullptr;
    unsigned char member[kMemberBytes] = {};
};

// Upvalue 1 of a plain-function closure.
struct TFunctionBinding {
    void* function = nullptr;
};

// Makes the member userdata (with the metatable that releases its life-flag share) on top.
TMemberBinding* NewMemberBinding(lua_State* L);

template <class R, class F, class Tuple, std::size_t... I>
int Invoke(lua_State* L, F& call, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        call(Arg<std::tuple_element_t<I, Tuple>>::Get(L, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        return Push(L, call(Arg<std::tuple_element_t<I, Tuple>>::Get(L, static_cast<int>(I) + 1)...));
    }
}

// Native calls that call back into Lua nest on the C stack: a script recursing through them
// would overflow it long before the interpreter counts anything. Deeper calls fail as Lua errors.
constexpr int kMaxNativeDepth = 200;

// The nesting of guarded native calls on this thread (coroutines share the thread's C stack).
int& NativeCallDepth();
void EnterNativeClock();
void LeaveNativeClock();

// Runs a call that may throw; on an exception its message is pushed and true answered. The
// caller raises the Lua error after this frame is gone, so no destructor is skipped.
template <class F>
bool CallGuarded(lua_State* L, int& results, F&& call) {
    int& depth = NativeCallDepth();
    if (depth >= kMaxNativeDepth) {
        lua_pushstring(L, "native calls nested too deep");
        return true;
    }
    // The clock out of line: a recursion through natives nests this frame, which stays small.
    struct TDepthGuard {
        int& depth;
        explicit TDepthGuard(int& d) : depth(d) {
            ++depth;
            EnterNativeClock();
        }
        ~TDepthGuard() {
            --depth;
            LeaveNativeClock();
        }
    } guard(depth);
    std::exception_ptr error;
    try {
        results = call();
        return false;
    } catch (...) {
        // A Lua error unwinding through here is no C++ exception (the runtime answers none for a
        // foreign one): let it pass.
        error = std::current_exception();
        if (!error) throw;
    }
    LuaPushExceptionMessage(L, error);
    return true;
}

} // namespace lua_binding_detail

// The bound object and member of the running closure (upvalue 1).
inline lua_binding_detail::TMemberBinding* LuaGetBoundMember(lua_State* L) {
    return static_cast<lua_binding_detail::TMemberBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Reads the arguments of the member's signature from index 1 up, calls it and pushes its
// result; answers the number of Lua results. A member taking the lua_State reads and pushes
// itself and answers its own count (it may end with lua_yield).
template <class T, class R, class... A>
int LuaCallMember(T* object, R (T::*member)(A...), lua_State* L) {
    if constexpr (sizeof...(A) == 1 && (std::is_same_v<A, lua_State*> && ...)) {
        static_assert(std::is_same_v<R, int>, "a raw member answers its result count");
        return (object->*member)(L);
    } else {
        auto call = [&](auto&&... args) -> R { return (object->*member)(std::forward<decltype(args)>(args)...); };
        return lua_binding_detail::Invoke<R, decltype(call), std::tuple<A...>>(L, call, std::index_sequence_for<A...>{});
    }
}

template <class T, class M>
int LuaMemberThunk(lua_State* L) {
    lua_binding_detail::TMemberBinding* bound = LuaGetBoundMember(L);
    if (!bound || !bound->alive || !*bound->alive)
        return luaL_error(L, "bound native function called after its object was destroyed");
    T* object = static_cast<T*>(bound->object);
    M member;
    std::memcpy(static_cast<void*>(&member), bound->member, sizeof(M));
    // A raw member that yields answers lua_yield's value, which is handed back unchanged.
    int results = 0;
    if (lua_binding_detail::CallGuarded(L, results, [&] { return LuaCallMember(object, member, L); }))
        return lua_error(L);
    return results;
}

// Pushes a closure calling `member` on `object`. With extra upvalues, those values are taken
// from the stack top and follow the binding, which stays upvalue 1.
template <class T, class M>
void LuaPushMemberClosure(lua_State* L, T* object, M member, int extraUpvalues = 0) {
    static_assert(std::is_base_of_v<TLuaBindable, T>, "bound objects derive from TLuaBindable");
    static_assert(std::is_member_function_pointer_v<M> && sizeof(M) <= lua_binding_detail::kMemberBytes);
    lua_binding_detail::TMemberBinding* bound = lua_binding_detail::NewMemberBinding(L);
    bound->alive = object->GetLuaLifeFlag();
    bound->object = object;
    std::memcpy(bound->member, static_cast<const void*>(&member), sizeof(M));
    if (extraUpvalues > 0) lua_insert(L, -(extraUpvalues + 1));
    lua_pushcclosure(L, &LuaMemberThunk<T, M>, extraUpvalues + 1);
}

// Binds a member as a global; binding the name again replaces the earlier closure.
template <class T, class M>
void LuaBindMember(lua_State* L, const char* name, T* object, M member) {
    lua_pushstring(L, name);
    LuaPushMemberClosure(L, object, member);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Whether the value at the index is a member closure bound to that object (its life flag, so an
// object made later at the same address is another owner).
bool LuaIsMemberClosureOf(lua_State* L, int index, const TLuaBindable& owner);

// Sets the global to nil only while it holds one of the owner's closures: an object that goes
// must not take away a global that a newer object has bound since.
void LuaUnbindMember(lua_State* L, const char* name, const TLuaBindable& owner);

template <class R, class... A>
int LuaFunctionThunk(lua_State* L) {
    using F = R (*)(A...);
    auto* bound = static_cast<lua_binding_detail::TFunctionBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
    F function = reinterpret_cast<F>(bound->function);
    int results = 0;
    auto invoke = [&]() -> int {
        if constexpr (sizeof...(A) == 1 && (std::is_same_v<A, lua_State*> && ...)) {
            return function(L);
        } else {
            auto call = [&](auto&&... args) -> R { return function(std::forward<decltype(args)>(args)...); };
            return lua_binding_detail::Invoke<R, decltype(call), std::tuple<A...>>(L, call, std::index_sequence_for<A...>{});
        }
    };
    if (lua_binding_detail::CallGuarded(L, results, invoke)) return lua_error(L);
    return results;
}

// Pushes a closure over a plain function (a userdata holding the pointer is upvalue 1).
template <class R, class... A>
void LuaPushFunctionClosure(lua_State* L, R (*function)(A...)) {
    auto* bound = static_cast<lua_binding_detail::TFunctionBinding*>(
        lua_newuserdata(L, sizeof(lua_binding_detail::TFunctionBinding)));
    bound->function = reinterpret_cast<void*>(function);
    lua_pushcclosure(L, &LuaFunctionThunk<R, A...>, 1);
}

} // namespace OC50
