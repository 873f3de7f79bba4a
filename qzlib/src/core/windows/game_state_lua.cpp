/*
 * Lets Lua scripts read and change the game state through plain C functions that take arguments
 * from the Lua stack and return their result count. BindGameStateFunctions must run on a Lua state
 * before its scripts use them.
 */
#include "core/windows/game_state_lua.h"

#include "core/shell/TGameState.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

namespace {

int GetState(lua_State* L) {
    TGameState* state = TGameState::GetInstance();
    // Without a game state the script gets an empty text, not nil.
    LuaPushString(L, state ? state->GetState(LuaArgToString(L, 1)) : TString());
    return 1;
}

int SetState(lua_State* L) {
    // Without a game state the write is dropped silently.
    if (TGameState* state = TGameState::GetInstance())
        state->SetState(LuaArgToString(L, 1), LuaArgToString(L, 2));
    return 0;
}

int QueryMuteGame(lua_State* L) {
    TGameState* state = TGameState::GetInstance();
    LuaPushBool(L, state && state->QueryMuteGame());
    return 1;
}

int QueryRestartMode(lua_State* L) {
    LuaPushBool(L, TGameState::QueryRestartMode());
    return 1;
}

int QueryJumpToMenu(lua_State* L) {
    LuaPushBool(L, TGameState::QueryJumpToMenu());
    return 1;
}

} // namespace

void BindGameStateFunctions(lua_State* L) {
    if (!L)
        return;
    lua_register(L, "GetState", &GetState);
    lua_register(L, "_SetState", &SetState);
    lua_register(L, "QueryMuteGame", &QueryMuteGame);
    lua_register(L, "QueryRestartMode", &QueryRestartMode);
    lua_register(L, "QueryJumpToMenu", &QueryJumpToMenu);
}

} // namespace OC50
