#pragma once

#include <lua.hpp>

#include "core/windows/TWindowHandle.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

class TLuaConsoleWindow;
class TScript;
class TTextEdit;
struct TWindowEvent;

// The developer console: a panel over the game that shows what the scripts print and log, with
// an input line whose lines run as Lua in the window manager's script. It exists only with the
// setting "cheatmode" on; otherwise every operation does nothing. Main thread only.
class TLuaConsole : public TLuaBindable {
public:
    // The engine key code of F4, which shows and hides the console.
    static constexpr int kToggleKey = -97;

    struct TState {
        // The console window is owned by the window manager once added.
        TWindowHandle window;
        bool shown = false;
        TScript* script = nullptr;
        TWindowHandle previousFocus;
        TWindowHandle inputLine;
    };

    TLuaConsole() = default;
    ~TLuaConsole() override = default;
    TLuaConsole(const TLuaConsole&) = delete;
    TLuaConsole& operator=(const TLuaConsole&) = delete;

    // After the window manager's script exists: makes the hidden panel and its input line and
    // binds the console to that script. Starts the run's console afresh (cheat mode read again).
    void Init(int width, int height);
    // True when the console took the event (the window manager then does not see it).
    bool HandleMessage(const TWindowEvent& event);
    void Shutdown() {}
    // Makes the script's print and p write into the console and chains DebugOut, _ALERT and
    // LuaErrorMessage to it.
    void BindScript(TScript* script);
    // The script bound is replaced (started again): the console goes with the new one.
    void Rebind(const TScript* from, TScript* to) {
        if (mState.script && mState.script == from) BindScript(to);
    }
    // The Lua print: strings and numbers on one new line, tables through DumpTable.
    int Print(lua_State* L);

    const TState& GetState() const { return mState; }
    TLuaConsoleWindow* GetWindow() const;

private:
    bool IsCheatMode();
    void Append(const TString& text);

    TState mState;
    int mCheatMode = -1;  // read on first use
};

// The game's one console.
TLuaConsole& LuaConsole();

} // namespace OC50
