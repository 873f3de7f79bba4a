#pragma once
// Where the game binds its Lua functions: the state of the window manager's script.

#include <lua.hpp>

#include <initializer_list>

namespace OC50 {
class TLuaBindable;
}

// Null (logged) before the window manager has its script.
lua_State* GameLuaState();

// Sets each global to nil while it still holds one of the owner's closures, so an object that
// goes never clears what a newer object of its kind has bound meanwhile. Every game object that
// unbinds its functions goes through here.
void UnbindGameGlobals(const OC50::TLuaBindable& owner, std::initializer_list<const char*> names);
