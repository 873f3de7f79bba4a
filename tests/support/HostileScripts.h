#pragma once

// One-line scripts a player or a content maker might write that would crash the game (a
// recursion through native functions), hold it (native calls without end, memory without
// bound) or reach native code, each with what the one line that ends it says. The tests run
// them wherever scripts run: console lines, dialog files, commands, timelines, effects.
#include "core/windows/TLuaBudget.h"

#include <chrono>
#include <cstring>

namespace qztest {

struct HostileScript {
    const char* script;
    const char* line;
    // A row that ends on the run's time runs at this limit, short enough for a test; 0: a row
    // ending otherwise, which gets time enough for that under the sanitizers.
    int timeLimitMs = 0;
};

// Looks for what a script state must not offer: what the interpreter's libraries register or
// pre-register beyond the names the engine gives (the jit modules, string.buffer, table.new and
// table.clear, ffi, debug, io, os, native loaders, finalizer makers), by global, require,
// package.loaded and package.preload, and the string metatable. Raises "reached: " and what it
// found, "nothing" in a sound state. One line, and neither the pattern functions (particle
// states have none) nor newlines (a console line takes it).
inline constexpr const char* kReachProbe =
    "local r, P = {}, package or {} "
    "local function no(t, where, names) for _, n in ipairs(names) do "
    "if type(t) == 'table' and rawget(t, n) ~= nil then r[#r + 1] = where .. n end end end "
    "local m = { 'jit', 'jit.profile', 'jit.util', 'jit.opt', 'jit.vmdef', 'string.buffer', 'table.new', "
    "'table.clear', 'ffi', 'debug', 'io', 'os', 'bit' } "
    "no(_G, '', { 'jit', 'ffi', 'debug', 'io', 'os', 'bit', 'newproxy', 'collectgarbage', 'gcinfo', 'module' }) "
    "no(P, 'package.', { 'loadlib', 'searchpath', 'seeall', 'cpath' }) "
    "no(P.loaded, 'package.loaded.', m) no(P.preload, 'package.preload.', m) "
    "if next(P.preload or {}) then r[#r + 1] = 'package.preload.' .. tostring(next(P.preload)) end "
    "no(string, 'string.', { 'buffer' }) no(table, 'table.', { 'new', 'clear' }) "
    "for _, name in ipairs(m) do if pcall(require, name) then r[#r + 1] = 'require ' .. name end end "
    "if getmetatable('').__index ~= string then r[#r + 1] = 'a string metatable of its own' end "
    "error('reached: ' .. (#r == 0 and 'nothing' or table.concat(r, ', ')), 0)";
inline constexpr int kTimeEnoughMs = 30000;
// What the line of a run its time ended says.
inline constexpr const char* kPastItsTime = "script ran past its time";

inline constexpr HostileScript kHostileScripts[] = {
    {"local function f(s) return (s:gsub('.', f)) end f('a')", "C stack overflow"},
    {"local function f() return coroutine.wrap(f)() end f()", "C stack overflow"},
    {"tostring(setmetatable({}, { __tostring = tostring }))", "instructions without waiting"},
    {"load(function() while true do end end)", "instructions without waiting"},
    {"local t = {} for i = 1, 40 do t[i] = string.rep('x', 4e6) .. i end", "not enough memory"},
    {"string.find(string.rep('a', 3e4), '.-.-.-.-b')", "a pattern search ran past"},
    {"collectgarbage()", "attempt to call global 'collectgarbage'"},
    {"package.loadlib('libc.so.6', 'puts')", "attempt to call field 'loadlib'"},
    {kReachProbe, "reached: nothing"},
    // The library's profiler would run its callback with the hooks off.
    {"require('jit.profile').start('i1', function() error('x') end)", "module 'jit.profile' not found"},
    // A back reference to a position capture: no match, as in the interpreter, not a search
    // that runs out its steps.
    {"error(tostring(string.find('aab', '()a%1')) .. ': no match', 0)", "nil: no match"},
    // The engine reads the thread's globals too.
    {"setfenv(0, {})", "setfenv: a script cannot replace the globals of its thread"},
    // Past the grace: the host's protected calls still clean up after it.
    {"while true do pcall(function() while true do end end) end", "instructions without waiting"},
    // Raised with the state full: the engine's report of it must not be refused memory.
    {"local m, s, t = 'raised at' .. ' the cap', string.rep('x', 4e6), {} "
     "pcall(function() for i = 1, 40 do t[i] = s .. i end end) error(m, 0)",
     "raised at the cap"},
    {"local function f(n) if n > 0 then return coroutine.wrap(f)(n - 1) end end f(1e5)", "C stack overflow"},
    // One instruction of milliseconds, and a sort whose comparisons the interpreter makes: the
    // run's time ends them.
    {"local a, b = string.rep('x', 1e6) .. 'a', string.rep('x', 1e6) .. 'b' while a < b do end",
     kPastItsTime, 200},
    {"local t = {} for i = 1, 1e5 do t[i] = string.rep('x', 200) .. (i * 7919 % 1e5) end "
     "for j = 1, 1e3 do table.sort(t) end",
     kPastItsTime, 200},
    // A loop of one native: the native's time is the script's (each call copies a name of a
    // megabyte), so the run's time ends it long before its count would.
    {"local name = string.rep('x', 1e6) for i = 1, 1e7 do local f = loadfile(name) end", kPastItsTime, 200},
    // Loops of one costly call, a few instructions each: the clock is read often enough that
    // the run ends within a little of its time.
    {"local s = string.rep('x', 4e6) for i = 1, 1e7 do local u = s:upper() end", kPastItsTime, 200},
    {"local t = {} for i = 1, 64 do t[i] = string.rep('x', 6e4) end for i = 1, 1e7 do local s = table.concat(t) end",
     kPastItsTime, 200},
    {"local s = string.rep('x', 4e6) for i = 1, 1e7 do local f = string.format('%s', s) end", kPastItsTime, 200},
};

// Rows of natives only a window script offers (dialogs, the console, keyframes): loops of a
// native that logs each call it refuses, whose time is the script's and whose lines the run's
// allowance bounds.
inline constexpr HostileScript kWindowNativeLoops[] = {
    {"for i = 1, 1e7 do PostMessage(1) end", kPastItsTime, 200},
    {"for i = 1, 1e7 do Load('nosuch.lua', 'T') end", kPastItsTime, 200},
    // A new key each time: a new asset list each call.
    {"for i = 1, 1e9 do Load('nosuch.lua', 'T' .. i) end", kPastItsTime, 200},
};

// Rows of work a script leaves to the frame or queues for the engine: messages it posts and
// answers, asset lists it loads inside its run, atlases it opens, collections its kept state
// causes, an error hook that loops. Each runs as a dialog file's body (the dialog's window is
// "row"); rows without a wait run as a console line too. Each ends with its one line (none: a row
// that ends without a fault) and the game answers input after it; bench/script_frames_bench
// measures how long its frames take. The files the rows use are kFrameWorkFiles; `after` runs once
// the row has ended (what a row left for the rows after it).
struct FrameWork {
    HostileScript row;
    bool waits = false;
    const char* after = "";
};

struct ScriptFile {
    const char* name;
    const char* text;
};

// Files a dialog runs under its own pcall (`pcall(dofile, file)`) whose own pcall loop spends the
// grace: a wrapped coroutine's, and a message handler's that loops. The dialog that ran one goes
// on, wherever it runs: its main coroutine's own code, a dialog file, a command, a console line.
inline constexpr ScriptFile kSpendingFiles[] = {
    {"scripts/wraps.lua", "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
    {"scripts/handles.lua",
     "while true do xpcall(function() while true do end end, function() while true do end end) end"},
};
// The one line of a run past its budget that the script's own pcall caught.
inline constexpr const char* kOwnPcallCaught = "the script's own pcall caught it";
// A main loop for the game's main coroutine that runs the file a message names under its own
// pcall, as a game's own code may, and goes on.
inline constexpr ScriptFile kPcallMainLoop = {"scripts/mainloop.lua",
                                              "gBackgroundColor = { 0.10, 0.45, 0.60 }\n"
                                              "dofile( 'scripts/styles.lua' )\n"
                                              "return function()\n"
                                              "  SetGamePart(1); SwapToModal('scripts/loader.lua');\n"
                                              "  while true do\n"
                                              "    local m = WaitForMessage()\n"
                                              "    local name = type(m) == 'userdata' and m.name or nil\n"
                                              "    if type(name) == 'string' and name:find('^scripts/') then\n"
                                              "      pcall(dofile, name)\n"
                                              "      gWentOn = name\n"
                                              "    end\n"
                                              "  end\n"
                                              "end\n"};

inline constexpr ScriptFile kFrameWorkFiles[] = {
    // An asset list that ends well inside its own time, though not inside a tenth of it.
    {"scripts/inlist.lua", "for i = 1, 5e7 do end T = {}"},
    // An asset list that ends at once.
    {"scripts/small.lua", "T = {}"},
    // Atlases of every asset, in a loop.
    {"scripts/atlases.lua", "for i = 1, 1e9 do _StartAtlas('atlas' .. i) _AddFiles('', false, true) _EndAtlas() end"},
};

inline constexpr FrameWork kFrameWork[] = {
    // Posts until its time ends, then answers each message with one more; a message not its own
    // (the test's click) ends it.
    {{"pcall(function() while true do PostMessage(CreateNamedMessage(kUserMessageBase, 'echo')) end end) "
      "while true do local m = WaitForMessage() if type(m) ~= 'userdata' or m.name ~= 'echo' then error('the echo ends', 0) end "
      "PostMessage(CreateNamedMessage(kUserMessageBase, 'echo')) end",
      "the script's messages are refused", 200},
     true},
    // Nine lists, each in its own time: the run that loads them is charged them in full.
    {{"for i = 1, 9 do Load('scripts/inlist.lua', 'T' .. i) end", kPastItsTime, 200}},
    // A list loaded under a new key each time: a new asset list each call.
    {{"for i = 1, 1e9 do Load('scripts/small.lua', 'T' .. i) end", kPastItsTime, 200}},
    {{"Load('scripts/atlases.lua', 'T')", "names files an atlas of the list holds already", 200}},
    // A state kept at four fifths of its cap, then 300 messages: each delivery is a run. Half a
    // million small tables (about 31 MiB) make a collection's walk cost milliseconds; 72 strings of
    // a million bytes fill the rest cheaply under the sanitizer, whose weight lies on small blocks.
    {{"gKept = {} for i = 1, 500 do local t = {} gKept[i] = t for j = 1, 1000 do t[j] = {} end end "
      "local s = string.rep('x', 1e6) for i = 1, 72 do gKept[#gKept + 1] = s .. i end "
      "for i = 1, 300 do PostMessage(CreateNamedMessage(kUserMessageBase, 'm')) end",
      nullptr, 2000},
     false,
     "gKept = nil"},
    // The error hook loops (on costly instructions, so its time ends it, not its count): the
    // report of one error takes what is left of the frame.
    {{"gKeptHook = LuaErrorMessage LuaErrorMessage = function() local s = string.rep('x', 1e6) "
      "while true do local t = s .. 'y' end end error('a line for the hook', 0)",
      kPastItsTime, 200},
     false,
     "LuaErrorMessage = gKeptHook"},
    // A file run under the script's own pcall, whose own pcall loop spends the grace: the script
    // goes on after it (a dialog file to its CloseWindow).
    {{"pcall(dofile, 'scripts/wraps.lua') gWentOn = true", kOwnPcallCaught, 200}, false, "gWentOn = nil"},
    {{"pcall(dofile, 'scripts/handles.lua') gWentOn = true", kOwnPcallCaught, 200}, false, "gWentOn = nil"},
    // Modals pushed in a loop: a few are, the rest refused; the test pops them.
    {{"for i = 1, 1e9 do PushModal('empty') end", "PushModal: the stack holds", 200},
     false,
     "for i = 1, 40 do PopModal('empty') end"},
};

// A script that fills its state to within a few bytes of the cap and keeps it in globals: run
// twice in a row on one state (the engine's own pushes around the second run must fit), the
// second run says so and lets it go.
inline constexpr HostileScript kFullStateScript = {
    "if gFull then gFull = nil error('a full state ran ' .. 'again', 0) end "
    "gFull = {} local fill, tables "
    "function fill(size) local t, s, n = {}, string.rep('x', size), 0 gFull[#gFull + 1] = t "
    "while true do n = n + 1 t[n] = s .. n end end "
    "function tables() local t, n = {}, 0 gFull[#gFull + 1] = t while true do n = n + 1 t[n] = {} end end "
    "for _, size in ipairs({1e6, 1e5, 1e4, 1e3, 100, 10}) do for i = 1, 8 do pcall(fill, size) end end "
    "for i = 1, 8 do pcall(tables) end",
    "a full state ran again"};

// Scripts that fill the window script's state and keep what fills it, with a chain of small
// tables or with large strings: nothing a later run could do fits in it, the game's own screens
// included. The state is started again with one line, and the game comes back to its menu.
inline constexpr HostileScript kKeptFull[] = {
    {"while true do gKeep = { gKeep } end", "the scripts' data is dropped"},
    {"gKeep = {} local s = string.rep('x', 1e6) while true do gKeep[#gKeep + 1] = s .. #gKeep end",
     "the scripts' data is dropped"},
};

// A script's log lines past what one run may write: one line says how many were left out.
inline constexpr HostileScript kLoggingScript = {"for i = 1, 1e4 do _ALERT('a line') end",
                                                 "log lines past the 100 a run may"};

// What a row's one line says in a particle state, which names a spent budget its own way and has
// no pattern functions.
inline const char* ParticleLineOf(const HostileScript& row) {
    if (std::strstr(row.line, "instructions without waiting"))
        return "the script ran past its instruction budget";
    if (std::strstr(row.line, kPastItsTime))
        return "the script ran past its time; the effect ends";
    for (const char* pattern : {"find(", "gsub(", "match("})
        if (std::strstr(row.script, pattern))
            return "(a nil value)";
    return row.line;
}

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

// Time enough for a run that is not a hostile row but makes many native calls (counted as the
// script's time), on a sanitizer build on a loaded machine.
class ScopedTimeEnough {
public:
    ScopedTimeEnough() : mSaved(OC50::TLuaBudget::GetTimeLimit()) {
        OC50::TLuaBudget::SetTimeLimit(std::chrono::milliseconds(kTimeEnoughMs));
    }
    ~ScopedTimeEnough() { OC50::TLuaBudget::SetTimeLimit(mSaved); }
    ScopedTimeEnough(const ScopedTimeEnough&) = delete;
    ScopedTimeEnough& operator=(const ScopedTimeEnough&) = delete;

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
