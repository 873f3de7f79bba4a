#include "core/windows/lua_binding.h"

#include "core/foundation/TBlockingWait.h"


#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace OC50 {

int LuaGetInt(lua_State* L, int index) {
    return LuaNumberToInt(lua_tonumber(L, index));
}

int LuaNumberToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float LuaNumberToFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // NaN and the infinities convert as they are; only finite values can overflow a float.
    if (!std::isfinite(value)) return static_cast<float>(value);
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

bool LuaGetBool(lua_State* L, int index) {
    return lua_toboolean(L, index) != 0;
}

TString LuaArgToString(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return TString();
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return TString(text, static_cast<int>(length));
}

void LuaPushInt(lua_State* L, int value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
}

void LuaPushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
}

void LuaPushString(lua_State* L, const TString& value) {
    lua_pushlstring(L, value.CStr(), static_cast<size_t>(value.ByteLength()));
}

void LuaPushExceptionMessage(lua_State* L, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        lua_pushfstring(L, "native function failed: %s", e.what());
    } catch (...) {
        lua_pushstring(L, "native function failed with an unknown exception");
    }
}

namespace {
std::atomic<std::int64_t> gNativeScriptShareNs{100'000'000};
} // namespace

void SetNativeScriptShare(std::chrono::nanoseconds share) {
    gNativeScriptShareNs = share.count() > 0 ? share.count() : 0;
}

TLuaNativeClock::TClock::duration TLuaNativeClock::EnginePart(TClock::duration call) {
    const TClock::duration share{gNativeScriptShareNs.load(std::memory_order_relaxed)};
    return call > share ? call - share : TClock::duration{};
}

TLuaNativeClock::TClock::duration TLuaNativeClock::Blocked() {
    return std::chrono::duration_cast<TClock::duration>(TBlockingWait::ThreadTotal());
}

TLuaNativeClock::TWaiting::TWaiting()
    : mWall(std::chrono::steady_clock::now()), mCpu(TClock::now()), mBlocked(Blocked()),
      mReady(qzos::ThreadReadyWaitTime()) {}

TLuaNativeClock::TWaiting::~TWaiting() {
    const auto wall = std::chrono::steady_clock::now() - mWall;
    const auto cpu = TClock::now() - mCpu;
    const std::optional<std::chrono::nanoseconds> readyNow = qzos::ThreadReadyWaitTime();
    TLuaNativeClock& clock = LuaNativeClock();
    // The CPU part is the native's own time already; the time the thread stood ready while the
    // machine ran other work is nobody's (a loaded machine would charge a movie's start seconds).
    // That time is known only from figures read at both ends: with one end unread, the difference
    // would be the thread's whole history, so the wait is then charged in full.
    const std::chrono::nanoseconds ready = mReady && readyNow ? *readyNow - *mReady : std::chrono::nanoseconds{0};
    if (wall > cpu + ready) clock.waited += std::chrono::duration_cast<TClock::duration>(wall - cpu - ready);
    // The blocked waits inside it are charged here, not as the open call's.
    if (clock.depth > 0) clock.blockedAt += Blocked() - mBlocked;
}

TLuaNativeClock& LuaNativeClock() {
    thread_local TLuaNativeClock clock;
    return clock;
}

namespace lua_binding_detail {

int& NativeCallDepth() {
    thread_local int depth = 0;
    return depth;
}

void EnterNativeClock() {
    LuaNativeClock().Enter();
}

void LeaveNativeClock() {
    LuaNativeClock().Leave();
}

namespace {

constexpr const char* kBindingMeta = "qz.member_binding";

int CollectMemberBinding(lua_State* L) {
    auto* bound = static_cast<TMemberBinding*>(lua_touserdata(L, 1));
    if (bound) bound->~TMemberBinding();
    return 0;
}

} // namespace

TMemberBinding* NewMemberBinding(lua_State* L) {
    void* memory = lua_newuserdata(L, sizeof(TMemberBinding));
    auto* bound = new (memory) TMemberBinding();
    if (luaL_newmetatable(L, kBindingMeta)) {
        lua_pushcfunction(L, &CollectMemberBinding);
        lua_setfield(L, -2, "__gc");
        // Scripts cannot read or replace the metatable.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
    return bound;
}

} // namespace lua_binding_detail

bool LuaIsMemberClosureOf(lua_State* L, int index, const TLuaBindable& owner) {
    if (!lua_iscfunction(L, index) || !lua_getupvalue(L, index, 1))
        return false;
    bool ours = false;
    // Only a userdata with the binding's metatable is a TMemberBinding.
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        luaL_getmetatable(L, lua_binding_detail::kBindingMeta);
        if (lua_rawequal(L, -1, -2)) {
            const auto* bound = static_cast<const lua_binding_detail::TMemberBinding*>(lua_touserdata(L, -3));
            ours = bound->alive == owner.GetLuaLifeFlag();
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return ours;
}

void LuaUnbindMember(lua_State* L, const char* name, const TLuaBindable& owner) {
    lua_getglobal(L, name);
    const bool ours = LuaIsMemberClosureOf(L, -1, owner);
    lua_pop(L, 1);
    if (ours) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
}

} // namespace OC50
