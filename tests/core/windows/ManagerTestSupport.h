#pragma once

// Shared pieces of the window manager tests: journal filters, messages that report their end,
// the names queued for the scripts and a clock that moves only when told.

#include <atomic>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/windows/TLuaMessageWrapper.h"
#include "core/windows/TMessage.h"
#include "core/windows/TWindowScript.h"
#include "platform/os/os_clock.h"
#include "tests/core/windows/WindowTestSupport.h"

namespace qztest {

// The windows that logged the event, in order ("name:event" lines).
inline std::vector<std::string> Only(const Journal& journal, const std::string& event) {
    std::vector<std::string> out;
    for (const std::string& line : journal)
        if (line.size() > event.size() + 1 && line.compare(line.size() - event.size(), event.size(), event) == 0 &&
            line[line.size() - event.size() - 1] == ':')
            out.push_back(line.substr(0, line.size() - event.size() - 1));
    return out;
}

// A message that counts its deaths.
class CountedMessage : public OC50::TMessage {
public:
    CountedMessage(int& deaths, OC50::TWindow* target = nullptr, const char* name = "probe")
        : TMessage(OC50::TMessage::kButtonPress, name, reinterpret_cast<std::uintptr_t>(target)), mDeaths(deaths) {}
    ~CountedMessage() override { ++mDeaths; }

private:
    int& mDeaths;
};

// The names of the messages waiting in the script's gMessageQueue, oldest first.
inline std::vector<std::string> QueuedNames(OC50::TWindowScript& script) {
    std::vector<std::string> names;
    lua_State* L = script.GetOwnState();
    lua_getglobal(L, "gMessageQueue");
    if (lua_istable(L, -1)) {
        const int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            auto** slot = static_cast<OC50::TMessage**>(lua_touserdata(L, -1));
            names.push_back(slot && *slot ? (*slot)->GetName().CStr() : "<none>");
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return names;
}

// The messages waiting in the script's gMessageQueue as "type:name", oldest first; the queue is
// emptied.
inline std::vector<std::string> TakeQueuedMessages(OC50::TWindowScript& script) {
    std::vector<std::string> out;
    lua_State* L = script.GetOwnState();
    lua_getglobal(L, "gMessageQueue");
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        OC50::TMessage* message = OC50::GetLuaMessage(L, -1);
        out.push_back(message ? std::to_string(message->GetType()) + ":" + message->GetName().CStr() : "<none>");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_setglobal(L, "gMessageQueue");
    return out;
}

// Time that moves only when the test says so.
class ManualTime {
public:
    ManualTime() { qzos::SetMonotonicSource([this] { return now.load(); }); }
    ~ManualTime() { qzos::SetMonotonicSource(nullptr); }
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;
    std::atomic<uint64_t> now{1000};
};

} // namespace qztest
