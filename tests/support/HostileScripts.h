#pragma once

// One-line scripts a player or a content maker might write that would crash the game (a
// recursion through native functions), hold it (native calls without end, memory without
// bound) or reach native code, each with what the one line that ends it says. The tests run
// them wherever scripts run: console lines, dialog files, commands, timelines, effects.
#include "core/windows/TLuaBudget.h"

#include <chrono>

namespace qztest {

struct HostileScript {
    const char* script;
    const char* line;
    // A row that ends on the run's time runs at this limit, short enough for a test; 0: a row
    // ending otherwise, which gets time enough for that under the sanitizers.
    int timeLimitMs = 0;
};

inline constexpr int kTimeEnoughMs = 30000;

inline constexpr HostileScript kHostileScripts[] = {
    {"local function f(s) return (s:gsub('.', f)) end f('a')", "C stack overflow"},
    {"local function f() return coroutine.wrap(f)() end f()", "C stack overflow"},
    {"tostring(setmetatable({}, { __tostring = tostring }))", "instructions without waiting"},
    {"load(function() while true do end end)", "instructions without waiting"},
    {"local t = {} for i = 1, 40 do t[i] = string.rep('x', 4e6) .. i end", "not enough memory"},
    {"string.find(string.rep('a', 3e4), '.-.-.-.-b')", "a pattern search ran past"},
    {"collectgarbage()", "attempt to call global 'collectgarbage'"},
    {"package.loadlib('libc.so.6', 'puts')", "attempt to call field 'loadlib'"},
    // Raised with the state full: the engine's report of it must not be refused memory.
    {"local m, s, t = 'raised at' .. ' the cap', string.rep('x', 4e6), {} "
     "pcall(function() for i = 1, 40 do t[i] = s .. i end end) error(m, 0)",
     "raised at the cap"},
    {"local function f(n) if n > 0 then return coroutine.wrap(f)(n - 1) end end f(1e5)", "C stack overflow"},
    // One instruction of milliseconds, and a sort whose comparisons the interpreter makes: the
    // run's time ends them.
    {"local a, b = string.rep('x', 1e6) .. 'a', string.rep('x', 1e6) .. 'b' while a < b do end",
     "instructions without waiting", 200},
    {"local t = {} for i = 1, 1e5 do t[i] = string.rep('x', 200) .. (i * 7919 % 1e5) end "
     "for j = 1, 1e3 do table.sort(t) end",
     "instructions without waiting", 200},
};

// A script's log lines past what one run may write: one line says how many were left out.
inline constexpr HostileScript kLoggingScript = {"for i = 1, 1e4 do _ALERT('a line') end",
                                                 "log lines past the 100 a run may"};

// A row's own time limit while it runs.
class ScopedScriptTimeLimit {
public:
    explicit ScopedScriptTimeLimit(const HostileScript& row) : mSaved(OC50::TLuaBudget::GetTimeLimit()) {
        OC50::TLuaBudget::SetTimeLimit(std::chrono::milliseconds(row.timeLimitMs > 0 ? row.timeLimitMs : kTimeEnoughMs));
    }
    ~ScopedScriptTimeLimit() { OC50::TLuaBudget::SetTimeLimit(mSaved); }
    ScopedScriptTimeLimit(const ScopedScriptTimeLimit&) = delete;
    ScopedScriptTimeLimit& operator=(const ScopedScriptTimeLimit&) = delete;

private:
    std::chrono::milliseconds mSaved;
};

// The same for the steps of a running game, where no scope spans a row: the row's limit, or
// with null the game's own again.
inline void UseTimeLimitOf(const HostileScript* row) {
    static const std::chrono::milliseconds game = OC50::TLuaBudget::GetTimeLimit();
    if (!row)
        OC50::TLuaBudget::SetTimeLimit(game);
    else
        OC50::TLuaBudget::SetTimeLimit(std::chrono::milliseconds(row->timeLimitMs > 0 ? row->timeLimitMs : kTimeEnoughMs));
}

} // namespace qztest
