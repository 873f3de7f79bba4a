#pragma once

// One-line scripts a player or a content maker might write that would crash the game (a
// recursion through native functions), hold it (native calls without end, memory without
// bound) or reach native code, each with what the one line that ends it says. The tests run
// them wherever scripts run: console lines, dialog files, commands, timelines, effects.
namespace qztest {

struct HostileScript {
    const char* script;
    const char* line;
};

inline constexpr HostileScript kHostileScripts[] = {
    {"local function f(s) return (s:gsub('.', f)) end f('a')", "C stack overflow"},
    {"local function f() return coroutine.wrap(f)() end f()", "C stack overflow"},
    {"tostring(setmetatable({}, { __tostring = tostring }))", "instructions without waiting"},
    {"load(function() while true do end end)", "instructions without waiting"},
    {"local t = {} for i = 1, 40 do t[i] = string.rep('x', 4e6) .. i end", "not enough memory"},
    {"string.find(string.rep('a', 3e4), '.-.-.-.-b')", "a pattern search ran past"},
    {"collectgarbage()", "attempt to call global 'collectgarbage'"},
    {"package.loadlib('libc.so.6', 'puts')", "attempt to call field 'loadlib'"},
};

} // namespace qztest
