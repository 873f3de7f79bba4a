/*
 * Leaves storing, pushing and releasing the function to the TLuaObjectWrapper base.
 */
#include "core/windows/TLuaFunction.h"

namespace OC50 {

TLuaFunction::TLuaFunction(lua_State* L) : TLuaObjectWrapper(L) {}

TLuaFunction::~TLuaFunction() = default;

} // namespace OC50
