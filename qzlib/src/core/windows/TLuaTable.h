#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/windows/TLuaObjectWrapper.h"

namespace OC50 {

// A Lua table held for native code.
class TLuaTable : public TLuaObjectWrapper {
public:
    // Takes the value on top of the stack and pops it.
    explicit TLuaTable(lua_State* L);
    TLuaTable(const TLuaTable& other) = default;
    ~TLuaTable() override;

    // Hands a native function its table argument: a new table wrapper registered with the
    // state's owning script, which deletes it at its next run. Null when the value is no table or the
    // state has no script.
    static TLuaTable* FromArgument(lua_State* L, int index);

    // Pushes the entry at the index and answers true; pushes nothing for nil.
    bool PushValue(double index) const;
    // The string (or number as text) at a 1-based index, else the default.
    TString GetString(double index, const TString& defaultValue) const;
};

} // namespace OC50
