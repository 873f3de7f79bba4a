/*
 * Anchors a Lua value in the registry under the wrapper's own address, which keeps the collector
 * from taking it. Store files the value, Push looks it up by the same key, and the destructor
 * clears the entry. The last two ask IsStateOpen first, because the script may have closed the
 * state.
 */
#include "core/windows/TLuaObjectWrapper.h"

#include "core/windows/TScript.h"

namespace OC50 {

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) {
    Store(L);
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other)
    : mState(other.mState), mStateLife(other.mStateLife), mTracked(other.mTracked) {
    // The copy needs an entry under its own address, since the other wrapper's destructor clears
    // the other key.
    if (!other.Push()) {
        mState = nullptr;
        return;
    }
    lua_pushlightuserdata(mState, this);
    lua_insert(mState, -2);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
    if (!IsStateOpen()) return;
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Store(lua_State* from) {
    // Keep the value under the state's main thread: a coroutine may be collected long before
    // the wrapper goes.
    mState = from;
    if (TScript* script = TScript::FromState(from)) {
        mState = script->GetOwnState();
        mStateLife = script->mStateLife;
        mTracked = true;
    }
    lua_pushlightuserdata(from, this);
    // lua_rawset expects the key below the value.
    lua_insert(from, -2);
    lua_rawset(from, LUA_REGISTRYINDEX);
}

bool TLuaObjectWrapper::IsStateOpen() const {
    if (!mState) return false;
    // Without a script there is no lifetime to watch, so the state counts as open.
    return !mTracked || !mStateLife.expired();
}

bool TLuaObjectWrapper::Push() const {
    return Push(mState);
}

bool TLuaObjectWrapper::Push(lua_State* L) const {
    if (!L || !IsStateOpen()) return false;
    lua_pushlightuserdata(L, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(L, LUA_REGISTRYINDEX);
    return true;
}

} // namespace OC50
