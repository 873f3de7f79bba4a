#pragma once
// The game's access to the engine's string table: the Lua function "GetStringXML" for the
// screens' scripts and the same lookup for the game's code. One instance between the game's
// init and its shutdown; main thread only.

#include "core/foundation/TString.h"
#include "game/core/runtime/game_lua.h"

class TGameStrings : public OC50::TLuaBindable {
public:
    // Deletes an existing instance and makes a new one, which binds "GetStringXML".
    static void Create();
    // The instance, made on first use.
    static TGameStrings* GetInstance();
    // Deletes the instance and unbinds its Lua function; a script that kept it gets a Lua error
    // when it calls it.
    static void Destroy();

    // The Lua function it binds from its making to its end.
    static TGameGlobals<TGameStrings> LuaGlobals();

    // The label's text with the five values substituted; "" without a string table.
    OC50::TString GetStringXML(OC50::TString label, OC50::TString value1, OC50::TString value2, OC50::TString value3,
                               OC50::TString value4, OC50::TString value5);

private:
    TGameStrings();
    ~TGameStrings() override;
    TGameStrings(const TGameStrings&) = delete;
    TGameStrings& operator=(const TGameStrings&) = delete;

    static TGameStrings* sInstance;
};
