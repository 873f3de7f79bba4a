#pragma once

#include <lua.hpp>

#include <memory>

#include "core/windows/TLuaObjectWrapper.h"
#include "core/windows/TMessage.h"

namespace OC50 {

// A message that carries a Lua value. A full userdata value holds a pointer to a message as
// its first field: the message it stands for.
class TLuaMessageWrapper : public TMessage {
public:
    static TClassId ClassId();

    // Takes the value on top of the stack and pops it.
    explicit TLuaMessageWrapper(lua_State* L);

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsA(TClassId id) const override;

    // The message the value holds, or null.
    TMessage* GetWrappedMessage() const;
    const TLuaObjectWrapper& GetValue() const { return *mValue; }

private:
    std::unique_ptr<TLuaObjectWrapper> mValue;
};

} // namespace OC50
