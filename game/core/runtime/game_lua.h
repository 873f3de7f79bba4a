#pragma once
// Where the game binds its Lua functions, and how: each object that offers functions to the
// scripts lists them in one table of its own (name, member, what it does for the scripts), and
// binds and unbinds them from that table only, so the table is the whole list of what the scripts
// may call on it.

#include <lua.hpp>

#include <functional>
#include <span>

#include "core/windows/lua_binding.h"

// Null (logged) before the window manager has its script.
lua_State* GameLuaState();

// The bindings of the objects alive now, in the order they were made, so that a window script
// started again gets what its predecessor had (BindLiveGameGlobals). Kept by BindGameGlobals and
// dropped by UnbindGameGlobals; an owner binding a table again moves to the end.
void RememberGameGlobals(const void* owner, const void* table, bool tutorial, std::function<void(lua_State*)> bind);
void ForgetGameGlobals(const void* owner, const void* table);
void BindLiveGameGlobals(lua_State* L);

// One Lua global of an owner of type T. `push` makes its closure over the owner; a global the
// owner binds only while the player's tutorials are on says so.
template <class T>
struct TGameGlobal {
    const char* name;
    void (*push)(lua_State* L, T& owner);
    const char* what;
    bool tutorialOnly = false;
};

template <class T>
using TGameGlobals = std::span<const TGameGlobal<T>>;

namespace game_lua_detail {
template <class M>
struct TMemberOwner;
template <class T, class R, class... A>
struct TMemberOwner<R (T::*)(A...)> {
    using type = T;
};
} // namespace game_lua_detail

// The `push` of a global that calls the member on its owner.
template <auto Member>
void PushGameMember(lua_State* L, typename game_lua_detail::TMemberOwner<decltype(Member)>::type& owner) {
    OC50::LuaPushMemberClosure(L, &owner, Member);
}

// Binds the table's globals into that state: those bound at all times, or with `tutorial` those
// bound only while the tutorials are on. Binding a name again replaces the earlier closure.
template <class T>
void BindLuaGlobals(lua_State* L, T& owner, TGameGlobals<T> globals, bool tutorial = false) {
    if (!L)
        return;
    for (const TGameGlobal<T>& global : globals) {
        if (global.tutorialOnly != tutorial)
            continue;
        lua_pushstring(L, global.name);
        global.push(L, owner);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
}

// The same into the window manager's script, where the screens' scripts run.
template <class T>
void BindGameGlobals(T& owner, TGameGlobals<T> globals, bool tutorial = false) {
    BindLuaGlobals(GameLuaState(), owner, globals, tutorial);
    RememberGameGlobals(&owner, globals.data(), tutorial,
                        [&owner, globals, tutorial](lua_State* L) { BindLuaGlobals(L, owner, globals, tutorial); });
}

// Sets each of the table's globals to nil while it still holds one of the owner's closures, so
// an object that goes never clears what a newer object of its kind has bound meanwhile. Every
// game object that unbinds its functions goes through here.
template <class T>
void UnbindGameGlobals(const T& owner, TGameGlobals<T> globals) {
    ForgetGameGlobals(&owner, globals.data());
    if (lua_State* L = GameLuaState())
        for (const TGameGlobal<T>& global : globals)
            OC50::LuaUnbindMember(L, global.name, owner);
}
