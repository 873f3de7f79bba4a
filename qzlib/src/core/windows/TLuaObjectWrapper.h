#pragma once

#include <lua.hpp>

#include <memory>

namespace OC50 {

// Keeps a Lua value alive for native code: the value lives in the registry under a light
// userdata of the wrapper's own address. The wrapper refers to the state's main thread, so it
// stays usable after the coroutine it was made in has ended, and it knows when the owning
// script has closed the state (then it pushes nothing and its destructor leaves Lua alone).
class TLuaObjectWrapper {
public:
    // Takes the value on top of the stack into the registry and pops it.
    explicit TLuaObjectWrapper(lua_State* L);
    // A second handle on the value of another handle.
    TLuaObjectWrapper(const TLuaObjectWrapper& other);
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
    // Sets the registry entry to nil.
    virtual ~TLuaObjectWrapper();

    // Pushes the value onto the wrapper's state; false, with nothing pushed, once the state is
    // closed.
    bool Push() const;
    // Pushes onto another thread (a coroutine) of the same state.
    bool Push(lua_State* L) const;

    lua_State* GetLuaState() const { return mState; }
    bool IsStateOpen() const;

private:
    void Store(lua_State* from);

    lua_State* mState = nullptr;
    std::weak_ptr<lua_State*> mStateLife;
    bool mTracked = false;
};

} // namespace OC50
