#pragma once
// Where the game binds its Lua functions: the state of the window manager's script.

#include <lua.hpp>

// Null (logged) before the window manager has its script.
lua_State* GameLuaState();
