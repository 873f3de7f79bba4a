#pragma once

#include <lua.hpp>

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/windows/TLuaTable.h"

namespace OC50 {

class TLuaFunction;

// Typed reader of a window's Lua description. A key the description does not set is looked up
// in the global gCurrentDefaultStyle, then along that style's chain of "parent" styles; the
// description's own "parent" is not followed. Nothing is cached, and every getter leaves the
// Lua stack as it found it. A value of an unexpected type reads as its conversion's neutral
// value (empty text, 0, false), never as the caller's default.
class TWindowStyle {
public:
    explicit TWindowStyle(const TLuaTable& table);
    // The table at a stack index.
    TWindowStyle(lua_State* L, int index);

    // A string; a number as text; other types the empty text.
    TString GetString(const TString& key, const TString& defaultValue) const;
    // A number or numeric string; other types 0.
    double GetFloat(const TString& key, double defaultValue) const;
    // GetFloat truncated toward zero (saturating; NaN 0).
    int GetInt(const TString& key, int defaultValue) const;
    // As TScript::PopBool reads it: a number is true unless 0.
    bool GetBool(const TString& key, bool defaultValue) const;
    // Entries 1-4 of a table (missing or non-numeric ones 0); the default for any other type.
    TColor GetColor(const TString& key, const TColor& defaultValue) const;
    // New handles the caller deletes; null when the key holds no table or function.
    TLuaTable* GetTable(const TString& key) const;
    TLuaFunction* GetFunction(const TString& key) const;
    // Leaves the value found on top of the description's Lua stack and answers true; false
    // with nothing pushed when the key is found nowhere.
    bool PushValue(const TString& key) const;

    const TLuaTable& GetLuaTable() const { return mTable; }
    lua_State* GetLuaState() const { return mTable.GetLuaState(); }

private:
    TLuaTable mTable;
};

} // namespace OC50
