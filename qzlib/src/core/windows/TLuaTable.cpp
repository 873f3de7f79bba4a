#include "core/windows/TLuaTable.h"

#include "core/windows/TScript.h"

namespace OC50 {

TLuaTable::TLuaTable(lua_State* L) : TLuaObjectWrapper(L) {}

TLuaTable::~TLuaTable() = default;

TLuaTable* TLuaTable::FromArgument(lua_State* L, int index) {
    if (!L || lua_type(L, index) != LUA_TTABLE) return nullptr;
    TScript* script = TScript::FromState(L);
    if (!script) return nullptr;
    lua_pushvalue(L, index);
    auto* table = new TLuaTable(L);
    script->AddWrapper(table);
    return table;
}

bool TLuaTable::PushValue(double index) const {
    lua_State* L = GetLuaState();
    if (!Push()) return false;
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnumber(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

TString TLuaTable::GetString(double index, const TString& defaultValue) const {
    if (!PushValue(index)) return defaultValue;
    lua_State* L = GetLuaState();
    TString result = defaultValue;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result = TString(text, static_cast<int>(length));
    }
    lua_pop(L, 1);
    return result;
}

} // namespace OC50
