/*
 * Reads fields of a Lua table from native code, with a default for missing entries. The getters go
 * through PushValue to PushEntry, which leaves the found value on the stack; ToText, ToNumber or a
 * new TLuaTable then takes it off, so each getter leaves the stack balanced. Tables from
 * FromArgument are handed to the script, while those from GetTable belong to the caller.
 */
#include "core/windows/TLuaTable.h"

#include <memory>

#include "core/foundation/log.h"
#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

TLuaTable::TLuaTable(lua_State* L) : TLuaObjectWrapper(L) {}

TLuaTable::TLuaTable(const TLuaObjectWrapper& other) : TLuaObjectWrapper(other) {}

TLuaTable::TLuaTable(const TLuaTable& other) : TLuaObjectWrapper(other) {}

TLuaTable::~TLuaTable() = default;

TLuaTable* TLuaTable::FromArgument(lua_State* L, int index) {
    // The script is checked before anything is allocated, because MakeTemporary needs it to take
    // the new table.
    if (!L || lua_type(L, index) != LUA_TTABLE || !TScript::FromState(L)) return nullptr;
    // The constructor pops what it stores, so it gets a duplicate and the argument stays in place.
    lua_pushvalue(L, index);
    auto* table = new TLuaTable(L);
    table->MakeTemporary();
    return table;
}

bool TLuaTable::MakeTemporary() {
    TScript* script = TScript::FromState(GetLuaState());
    if (!script) {
        WriteLog(TString("ERROR: TLuaTable::MakeTemporary: the Lua state has no script to keep the table"));
        return false;
    }
    script->AddWrapper(this);
    return true;
}

// On true the value is on top of the stack; on false the stack is unchanged. The stack goes from
// table, key to table, value and then to value alone. The lookup is raw, so no __index metamethod
// runs.
template <class PushKey>
bool TLuaTable::PushEntry(PushKey pushKey) const {
    lua_State* L = GetLuaState();
    if (!Push()) return false;
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    pushKey(L);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    // Lua does not tell a nil entry from an absent one, so both lead to the default.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushValue(const char* key) const {
    if (!key) return false;
    return PushEntry([key](lua_State* L) { lua_pushstring(L, key); });
}

bool TLuaTable::PushValue(double index) const {
    return PushEntry([index](lua_State* L) { lua_pushnumber(L, index); });
}

TString TLuaTable::ToText(lua_State* L) {
    TString text = LuaArgToString(L, -1);
    lua_pop(L, 1);
    return text;
}

double TLuaTable::ToNumber(lua_State* L) {
    // An entry that exists but does not convert to a number gives 0, not the caller's default.
    const double number = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return number;
}

TString TLuaTable::GetString(const char* key, const TString& defaultValue) const {
    return PushValue(key) ? ToText(GetLuaState()) : defaultValue;
}

TString TLuaTable::GetString(double index, const TString& defaultValue) const {
    return PushValue(index) ? ToText(GetLuaState()) : defaultValue;
}

double TLuaTable::GetNumber(double index, double defaultValue) const {
    return PushValue(index) ? ToNumber(GetLuaState()) : defaultValue;
}

double TLuaTable::GetNumber(const char* key, double defaultValue) const {
    return PushValue(key) ? ToNumber(GetLuaState()) : defaultValue;
}

TLuaTable* TLuaTable::GetTable(double index) const {
    if (!PushValue(index)) return nullptr;
    lua_State* L = GetLuaState();
    // The new wrapper pops the table itself, so only the other path pops by hand.
    if (lua_type(L, -1) == LUA_TTABLE) return new TLuaTable(L);
    lua_pop(L, 1);
    return nullptr;
}

TColor TLuaTable::GetColor(double index, const TColor& defaultValue) const {
    const std::unique_ptr<TLuaTable> table(GetTable(index));
    if (!table) return defaultValue;
    // Each channel falls back separately: {1, 0.5} with a default of (0, 0, 0, 1) gives (1, 0.5,
    // 0, 1).
    return TColor(LuaNumberToFloat(table->GetNumber(1, defaultValue.r)),
                  LuaNumberToFloat(table->GetNumber(2, defaultValue.g)),
                  LuaNumberToFloat(table->GetNumber(3, defaultValue.b)),
                  LuaNumberToFloat(table->GetNumber(4, defaultValue.a)));
}

} // namespace OC50
