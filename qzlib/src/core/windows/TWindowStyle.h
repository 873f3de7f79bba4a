#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/windows/TLuaTable.h"

namespace OC50 {

class TLuaFunction;

// Typed reader of a window's Lua description. A key missing from the table is looked up along
// its "parent" chain, then in the global table gCurrentDefaultStyle. A key of the wrong type
// is logged and reads as the default.
class TWindowStyle {
public:
    explicit TWindowStyle(const TLuaTable& table);
    // The table at a stack index.
    TWindowStyle(lua_State* L, int index);

    // Numbers are converted to text.
    TString GetString(const TString& key, const TString& defaultValue) const;
    double GetFloat(const TString& key, double defaultValue) const;
    bool GetBool(const TString& key, bool defaultValue) const;
    // New wrappers the caller deletes; null when the key holds no table or function.
    TLuaTable* GetTable(const TString& key) const;
    TLuaFunction* GetFunction(const TString& key) const;

    const TLuaTable& GetLuaTable() const { return mTable; }

private:
    // Pushes the value found for the key and answers true, or pushes nothing.
    bool PushValue(const TString& key) const;
    void LogWrongType(const TString& key, const char* wanted, int type) const;

    TLuaTable mTable;
};

} // namespace OC50
