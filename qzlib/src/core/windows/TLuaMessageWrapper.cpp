/*
 * Carries native messages through Lua as userdata that hold one TMessage pointer, recognised by a
 * shared metatable in the registry. PushLuaMessage hands the message to such an object and the
 * finalizer deletes it, so pointers read back out are only borrowed. MessageSlot is the check that
 * the readers and both metamethods go through before they touch the pointer. TLuaMessageWrapper
 * goes the other way: it keeps the Lua object referenced and presents the message inside as a
 * TMessage.
 */
#include "core/windows/TLuaMessageWrapper.h"

#include <cstring>

#include "core/foundation/log.h"
#include "core/windows/lua_binding.h"

namespace OC50 {

namespace {

// The message slot of the value at the index when it is a message object, else null.
TMessage** MessageSlot(lua_State* L, int index) {
    // lua_getmetatable pushes nothing when it fails, so this early return leaves the stack as it
    // was.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaMessageMetatable);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    // Both tables must go before the index is used again: GetMessage passes -1, which means the
    // value only at the original stack height.
    lua_pop(L, 2);
    // The size check keeps a foreign userdata that borrowed the metatable from being read.
    if (!ours || lua_objlen(L, index) != sizeof(TMessage*)) return nullptr;
    return static_cast<TMessage**>(lua_touserdata(L, index));
}

} // namespace

void RegisterLuaMessageMetatable(lua_State* L) {
    if (!L) return;
    // For a key already registered, luaL_newmetatable pushes the existing table and returns 0, so
    // repeated calls change nothing.
    if (!luaL_newmetatable(L, kLuaMessageMetatable)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, &LuaMessageGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &LuaMessageIndex);
    lua_setfield(L, -2, "__index");
    // Scripts cannot read or replace the metatable, so none gives a message a finalizer of its own.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

void PushLuaMessage(lua_State* L, TMessage* message) {
    if (!L) {
        delete message;
        return;
    }
    // Comes before the lookup below, which would otherwise find nil in a fresh state and leave the
    // object without its finalizer.
    RegisterLuaMessageMetatable(L);
    auto** slot = static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*)));
    *slot = message;
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaMessageMetatable);
    lua_setmetatable(L, -2);
}

bool IsLuaMessage(lua_State* L, int index) {
    return L && MessageSlot(L, index) != nullptr;
}

TMessage* GetLuaMessage(lua_State* L, int index) {
    if (!L || lua_isnil(L, index)) return nullptr;
    if (TMessage** slot = MessageSlot(L, index)) return *slot;
    WriteLog(TString::Format("ERROR: A %s was given where a message object was expected",
                             lua_typename(L, lua_type(L, index))));
    return nullptr;
}

int LuaMessageGc(lua_State* L) {
    // Run by hand or by the collector, the message is deleted once.
    if (TMessage** slot = MessageSlot(L, 1)) {
        // Emptying the slot first lets later reads of the object find null instead of a deleted
        // message.
        TMessage* message = *slot;
        *slot = nullptr;
        delete message;
    }
    return 0;
}

int LuaMessageIndex(lua_State* L) {
    TMessage** slot = MessageSlot(L, 1);
    TMessage* message = slot ? *slot : nullptr;
    // The exact type is tested because lua_tostring would convert a number key in place.
    if (message && lua_type(L, 2) == LUA_TSTRING) {
        const char* key = lua_tostring(L, 2);
        if (std::strcmp(key, "type") == 0) {
            lua_pushnumber(L, message->GetType());
            return 1;
        }
        if (std::strcmp(key, "name") == 0) {
            LuaPushString(L, message->GetName());
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

TMessage* TLuaMessage::GetMessage() const {
    lua_State* L = GetLuaState();
    if (!Push()) return nullptr;
    TMessage** slot = MessageSlot(L, -1);
    TMessage* message = slot ? *slot : nullptr;
    // The message survives this pop, since the registry entry still references the object that
    // owns it.
    lua_pop(L, 1);
    return message;
}

TClassId TLuaMessageWrapper::ClassId() {
    return reinterpret_cast<TClassId>(&TLuaMessageWrapper::ClassId);
}

// The base is constructed before mValue, so it starts with placeholder fields and gets the real
// ones once the object can be read.
TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L) : TMessage(kGeneric, TString(), 0), mValue(L) {
    if (TMessage* message = mValue.GetMessage()) Assign(message->GetType(), message->GetName(), message->GetData());
}

TLuaMessageWrapper::~TLuaMessageWrapper() = default;

const char* TLuaMessageWrapper::GetClassName() const {
    return "TLuaMessageWrapper";
}

bool TLuaMessageWrapper::IsKindOf(TClassId id) const {
    return id == ClassId() || TMessage::IsKindOf(id);
}

} // namespace OC50
