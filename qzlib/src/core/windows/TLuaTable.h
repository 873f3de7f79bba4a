#pragma once

#include <lua.hpp>

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/windows/TLuaObjectWrapper.h"

namespace OC50 {

// A Lua table held for native code, read by string key or numeric index. Reads are raw (no
// metamethod runs), so a getter never raises a Lua error through native frames; a handle whose
// value is no table answers every getter with its default. Getters leave the stack as found.
class TLuaTable : public TLuaObjectWrapper {
public:
    // Takes the value on top of the stack and pops it; any value is accepted.
    explicit TLuaTable(lua_State* L);
    // A second handle on the value of another handle: two registry entries, each released by
    // its own handle.
    explicit TLuaTable(const TLuaObjectWrapper& other);
    TLuaTable(const TLuaTable& other);
    ~TLuaTable() override;

    // Hands a native function its table argument: a new handle made temporary. Null when the
    // value is no table or the state has no script.
    static TLuaTable* FromArgument(lua_State* L, int index);

    // Pushes table[key] and answers true; for nil (or no table) pushes nothing.
    bool PushValue(const char* key) const;
    bool PushValue(double index) const;
    // A string, or a number as text; other values give the empty text; nil the default.
    TString GetString(const char* key, const TString& defaultValue) const;
    TString GetString(double index, const TString& defaultValue) const;
    // A number, or a numeric string; other values give 0; nil the default.
    double GetNumber(double index, double defaultValue) const;
    double GetNumber(const char* key, double defaultValue) const;
    // A new handle the caller deletes when the entry is a table, else null.
    TLuaTable* GetTable(double index) const;
    // Entries 1-4 of the table at the index as red, green, blue, alpha, each defaulting to the
    // default's component; the default when the entry is no table.
    TColor GetColor(double index, const TColor& defaultValue) const;

    // Hands the handle to the script owning its state, which deletes it the next time it runs
    // Lua code. False (logged) when the state has no script: the caller keeps the handle.
    bool MakeTemporary();

private:
    // Pushes the key with the pusher, reads it raw; leaves the value or nothing.
    template <class PushKey>
    bool PushEntry(PushKey pushKey) const;
    static TString ToText(lua_State* L);
    static double ToNumber(lua_State* L);
};

} // namespace OC50
