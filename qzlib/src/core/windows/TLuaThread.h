#pragma once

#include <memory>

#include "core/windows/TScript.h"

namespace OC50 {

// The coroutine a script runs: a TScript on a new thread of the parent state, kept from
// collection by an anchor in the registry. Never in a task list: its script's task resumes it.
class TLuaThread : public TScript {
public:
    explicit TLuaThread(lua_State* parent);
    ~TLuaThread() override;

    bool IsThread() const override;

private:
    std::unique_ptr<TLuaObjectWrapper> mAnchor;
};

} // namespace OC50
