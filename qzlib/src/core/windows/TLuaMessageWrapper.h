#pragma once

#include <lua.hpp>

#include "core/windows/TLuaObjectWrapper.h"
#include "core/windows/TMessage.h"

namespace OC50 {

// The registry key of the metatable that every Lua message object carries.
inline constexpr const char* kLuaMessageMetatable = "qzMessageMetatable";

// Makes the message metatable once per Lua state ("__gc", "__index").
void RegisterLuaMessageMetatable(lua_State* L);
// Pushes a new Lua message object that owns the message from now on (null is pushed as an
// object holding nothing).
void PushLuaMessage(lua_State* L, TMessage* message);
// The message held by the Lua message object at the index; null for nil, for an object holding
// nothing, and for any value that is no message object (logged).
TMessage* GetLuaMessage(lua_State* L, int index);
// Whether the value at the index is a Lua message object (holding a message or not).
bool IsLuaMessage(lua_State* L, int index);

// The metamethods: "__gc" deletes the held message once; "__index" answers "type" and "name".
int LuaMessageGc(lua_State* L);
int LuaMessageIndex(lua_State* L);

// Keeps a Lua message object alive for native code.
class TLuaMessage : public TLuaObjectWrapper {
public:
    // Takes the value on top of the stack and pops it.
    explicit TLuaMessage(lua_State* L) : TLuaObjectWrapper(L) {}
    ~TLuaMessage() override = default;

    // The message the object holds, or null.
    TMessage* GetMessage() const;
};

// A message posted from Lua: it holds the Lua message object and copies the type, name and
// data of the message inside, so windows that look at the wrapper see the message it carries.
class TLuaMessageWrapper : public TMessage {
public:
    static TClassId ClassId();

    // Takes the Lua message object on top of the stack and pops it. Any other value is kept
    // too, but stands for no message (type 0, empty name).
    explicit TLuaMessageWrapper(lua_State* L);
    ~TLuaMessageWrapper() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;

    // The message the held object holds, or null.
    TMessage* GetWrappedMessage() const { return mValue.GetMessage(); }
    const TLuaMessage& GetValue() const { return mValue; }

private:
    TLuaMessage mValue;
};

} // namespace OC50
