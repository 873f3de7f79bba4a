#include "core/windows/TLuaMessageWrapper.h"

namespace OC50 {

TClassId TLuaMessageWrapper::ClassId() {
    return reinterpret_cast<TClassId>(&TLuaMessageWrapper::ClassId);
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L)
    : TMessage(0, TString()), mValue(std::make_unique<TLuaObjectWrapper>(L)) {}

const char* TLuaMessageWrapper::GetClassName() const {
    return "TLuaMessageWrapper";
}

bool TLuaMessageWrapper::IsKindOf(TClassId id) const {
    return id == ClassId() || TMessage::IsKindOf(id);
}

bool TLuaMessageWrapper::IsA(TClassId id) const {
    return IsKindOf(id);
}

TMessage* TLuaMessageWrapper::GetWrappedMessage() const {
    lua_State* L = mValue->GetLuaState();
    if (!L || !mValue->Push()) return nullptr;
    TMessage* message = nullptr;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(TMessage*))
        message = *static_cast<TMessage**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return message;
}

} // namespace OC50
