#pragma once

#include <lua.hpp>

namespace OC50 {

// Opens on a new state what every script state offers, before the engine binds its own
// functions: the base functions scripts use, "string", "table", "math", "coroutine", and
// "package" with a require that loads Lua text through the engine's file layer only. Each is cut
// to a list of names; whatever else the interpreter's libraries register or pre-register (the
// "jit.*" modules, "string.buffer", "table.new", native loaders, finalizer makers) is reachable
// by no global, require, package.loaded, package.preload or metatable. The JIT is switched off
// for good and its library is never opened: a count hook does not fire in compiled code.
// setfenv refuses to replace a thread's globals, which the engine reads too.
void OpenScriptLibraries(lua_State* L);

} // namespace OC50
