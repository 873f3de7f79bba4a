#include "core/windows/TWindowStyle.h"

#include <unordered_set>

#include "core/foundation/log.h"
#include "core/windows/TLuaFunction.h"
#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

namespace {

// A chain longer than this is taken as endless (a "parent" that is always a new table).
constexpr int kMaxDefaultStyles = 100000;

TLuaTable MakeTable(lua_State* L, int index) {
    lua_pushvalue(L, index);
    return TLuaTable(L);
}

// Reads t[key] raw from the table on top and leaves the value above it.
void RawField(lua_State* L, const TString& key) {
    LuaPushString(L, key);
    lua_rawget(L, -2);
}

// The remembered top is put back whatever a getter found.
class TStackGuard {
public:
    explicit TStackGuard(lua_State* L) : mState(L), mTop(L ? lua_gettop(L) : 0) {}
    ~TStackGuard() {
        if (mState) lua_settop(mState, mTop);
    }
    TStackGuard(const TStackGuard&) = delete;
    TStackGuard& operator=(const TStackGuard&) = delete;

private:
    lua_State* mState;
    int mTop;
};

} // namespace

TWindowStyle::TWindowStyle(const TLuaTable& table) : mTable(table) {}

TWindowStyle::TWindowStyle(lua_State* L, int index) : mTable(MakeTable(L, index)) {}

bool TWindowStyle::PushValue(const TString& key) const {
    lua_State* L = mTable.GetLuaState();
    if (!L || !mTable.Push()) return false;
    const int top = lua_gettop(L) - 1;
    // Reads are raw: a metamethod's error would unwind through native frames. A description
    // that is no table is read as an empty one.
    if (lua_type(L, -1) == LUA_TTABLE) {
        RawField(L, key);
        if (!lua_isnil(L, -1)) {
            lua_replace(L, top + 1);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    lua_pushstring(L, "gCurrentDefaultStyle");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // A style met again means the chain loops: the key is found nowhere.
    std::unordered_set<const void*> visited;
    for (int depth = 0; depth < kMaxDefaultStyles && lua_type(L, -1) == LUA_TTABLE; ++depth) {
        if (!visited.insert(lua_topointer(L, -1)).second) break;
        RawField(L, key);
        if (!lua_isnil(L, -1)) {
            lua_replace(L, top + 1);
            return true;
        }
        lua_pop(L, 1);
        lua_pushstring(L, "parent");
        lua_rawget(L, -2);
        lua_replace(L, -2);
    }
    lua_settop(L, top);
    return false;
}

TString TWindowStyle::GetString(const TString& key, const TString& defaultValue) const {
    TStackGuard guard(GetLuaState());
    return PushValue(key) ? LuaArgToString(GetLuaState(), -1) : defaultValue;
}

double TWindowStyle::GetFloat(const TString& key, double defaultValue) const {
    TStackGuard guard(GetLuaState());
    return PushValue(key) ? lua_tonumber(GetLuaState(), -1) : defaultValue;
}

int TWindowStyle::GetInt(const TString& key, int defaultValue) const {
    return LuaNumberToInt(GetFloat(key, static_cast<double>(defaultValue)));
}

bool TWindowStyle::GetBool(const TString& key, bool defaultValue) const {
    TStackGuard guard(GetLuaState());
    return PushValue(key) ? TScript::PopBool(GetLuaState()) : defaultValue;
}

TColor TWindowStyle::GetColor(const TString& key, const TColor& defaultValue) const {
    TStackGuard guard(GetLuaState());
    if (!PushValue(key)) return defaultValue;
    if (!lua_istable(GetLuaState(), -1)) return defaultValue;
    return TScript::PopColor(GetLuaState());
}

TLuaTable* TWindowStyle::GetTable(const TString& key) const {
    TStackGuard guard(GetLuaState());
    if (!PushValue(key) || !lua_istable(GetLuaState(), -1)) return nullptr;
    return new TLuaTable(GetLuaState());
}

TLuaFunction* TWindowStyle::GetFunction(const TString& key) const {
    TStackGuard guard(GetLuaState());
    if (!PushValue(key) || !lua_isfunction(GetLuaState(), -1)) return nullptr;
    return new TLuaFunction(GetLuaState());
}

} // namespace OC50
