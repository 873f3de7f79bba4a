/*
 * Answers text lookups for Lua and game code through one instance, whose constructor binds and
 * destructor unbinds the same list from LuaGlobals. No text is kept here: each lookup passes the
 * label and values on to the platform's string table.
 */
#include "game/core/data/TGameStrings.h"

#include "core/shell/TPlatform.h"
#include "core/shell/TStringTable.h"
#include "game/core/runtime/game_lua.h"

using OC50::TString;

TGameStrings* TGameStrings::sInstance = nullptr;

void TGameStrings::Create() {
    // The old instance goes first, so its unbinding runs before the new one binds the same name.
    Destroy();
    sInstance = new TGameStrings();
}

TGameStrings* TGameStrings::GetInstance() {
    if (!sInstance)
        sInstance = new TGameStrings();
    return sInstance;
}

void TGameStrings::Destroy() {
    delete sInstance;
    sInstance = nullptr;
}

TGameGlobals<TGameStrings> TGameStrings::LuaGlobals() {
    static constexpr TGameGlobal<TGameStrings> kGlobals[] = {
        {"GetStringXML", &PushGameMember<&TGameStrings::GetStringXML>,
         "the string table's text of a label with up to five values put in"},
    };
    return kGlobals;
}

TGameStrings::TGameStrings() { BindGameGlobals(*this, LuaGlobals()); }

TGameStrings::~TGameStrings() { UnbindGameGlobals(*this, LuaGlobals()); }

// From Lua, missing values arrive as nil and read as empty texts.
TString TGameStrings::GetStringXML(TString label, TString value1, TString value2, TString value3, TString value4,
                                   TString value5) {
    // Fetched anew at each call, so this instance can exist before the platform does.
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    OC50::TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    if (!table)
        return TString();
    return table->GetString(label, value1, value2, value3, value4, value5);
}
