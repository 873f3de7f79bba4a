#pragma once

// The game state's Lua functions: "GetState", "_SetState", "QueryMuteGame", "QueryRestartMode"
// and "QueryJumpToMenu". Each call reaches the game state current at the time of the call, so a
// script never holds a game state that has gone.

struct lua_State;

namespace OC50 {

void BindGameStateFunctions(lua_State* L);

} // namespace OC50
