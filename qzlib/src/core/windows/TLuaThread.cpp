#include "core/windows/TLuaThread.h"

#include "core/windows/TLuaObjectWrapper.h"

namespace OC50 {

namespace {

// Leaves the new coroutine on the parent's stack for the anchor to take.
lua_State* NewCoroutine(lua_State* parent) {
    return lua_newthread(parent);
}

} // namespace

TLuaThread::TLuaThread(lua_State* parent) : TScript(NewCoroutine(parent)) {
    mAnchor = std::make_unique<TLuaObjectWrapper>(parent);
    if (IsLuaJitDisabled()) luaJIT_setmode(GetLuaState(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
}

TLuaThread::~TLuaThread() {
    ReleaseWrappers();
    mAnchor.reset();
}

bool TLuaThread::IsThread() const {
    return true;
}

} // namespace OC50
