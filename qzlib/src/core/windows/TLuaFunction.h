#pragma once

#include "core/windows/TLuaObjectWrapper.h"

namespace OC50 {

// A Lua function held for native code (a deferred command, a callback).
class TLuaFunction : public TLuaObjectWrapper {
public:
    // Takes the function on top of the stack and pops it.
    explicit TLuaFunction(lua_State* L);
    ~TLuaFunction() override;
};

} // namespace OC50
