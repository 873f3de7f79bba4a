#include "core/windows/TWindowStyle.h"

#include "core/foundation/log.h"
#include "core/windows/TLuaFunction.h"

namespace OC50 {

namespace {
// A longer "parent" chain is taken as a loop.
constexpr int kMaxParents = 64;

TLuaTable MakeTable(lua_State* L, int index) {
    lua_pushvalue(L, index);
    return TLuaTable(L);
}
} // namespace

TWindowStyle::TWindowStyle(const TLuaTable& table) : mTable(table) {}

TWindowStyle::TWindowStyle(lua_State* L, int index) : mTable(MakeTable(L, index)) {}

bool TWindowStyle::PushValue(const TString& key) const {
    lua_State* L = mTable.GetLuaState();
    if (!L || !mTable.Push()) return false;
    // Raw reads only: a metamethod's error would unwind through this frame.
    for (int depth = 0; depth < kMaxParents && lua_type(L, -1) == LUA_TTABLE; ++depth) {
        lua_pushstring(L, key.CStr());
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
        lua_pushstring(L, "parent");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    lua_pushstring(L, "gCurrentDefaultStyle");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_pushstring(L, key.CStr());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_isnil(L, -1)) return true;
    }
    lua_pop(L, 1);
    return false;
}

void TWindowStyle::LogWrongType(const TString& key, const char* wanted, int type) const {
    WriteLog(TString::Format("ERROR: Window description key '%s' should be a %s, not a %s; using the default", key,
                             wanted, lua_typename(mTable.GetLuaState(), type)));
}

TString TWindowStyle::GetString(const TString& key, const TString& defaultValue) const {
    if (!PushValue(key)) return defaultValue;
    lua_State* L = mTable.GetLuaState();
    TString result = defaultValue;
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result = TString(text, static_cast<int>(length));
    } else {
        LogWrongType(key, "string", type);
    }
    lua_pop(L, 1);
    return result;
}

double TWindowStyle::GetFloat(const TString& key, double defaultValue) const {
    if (!PushValue(key)) return defaultValue;
    lua_State* L = mTable.GetLuaState();
    double result = defaultValue;
    const int type = lua_type(L, -1);
    if (lua_isnumber(L, -1))
        result = lua_tonumber(L, -1);
    else
        LogWrongType(key, "number", type);
    lua_pop(L, 1);
    return result;
}

bool TWindowStyle::GetBool(const TString& key, bool defaultValue) const {
    if (!PushValue(key)) return defaultValue;
    lua_State* L = mTable.GetLuaState();
    bool result = defaultValue;
    const int type = lua_type(L, -1);
    if (type == LUA_TBOOLEAN)
        result = lua_toboolean(L, -1) != 0;
    else
        LogWrongType(key, "boolean", type);
    lua_pop(L, 1);
    return result;
}

TLuaTable* TWindowStyle::GetTable(const TString& key) const {
    if (!PushValue(key)) return nullptr;
    lua_State* L = mTable.GetLuaState();
    const int type = lua_type(L, -1);
    if (type == LUA_TTABLE) return new TLuaTable(L);
    LogWrongType(key, "table", type);
    lua_pop(L, 1);
    return nullptr;
}

TLuaFunction* TWindowStyle::GetFunction(const TString& key) const {
    if (!PushValue(key)) return nullptr;
    lua_State* L = mTable.GetLuaState();
    const int type = lua_type(L, -1);
    if (type == LUA_TFUNCTION) return new TLuaFunction(L);
    LogWrongType(key, "function", type);
    lua_pop(L, 1);
    return nullptr;
}

} // namespace OC50
