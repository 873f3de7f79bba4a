#pragma once

// Shared fixtures of the Lua host tests: a captured log, Lua files served from memory, and
// chunks run and expressions read on a state.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <deque>
#include <string>

#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"

namespace qztest {

// Points the engine log at a temporary folder for the object's life.
class LogCapture {
public:
    LogCapture() { OC50::SetLogDirectory(mDir.Path().c_str()); }
    ~LogCapture() { OC50::SetLogDirectory(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return ReadFile(mDir.File("logfile.txt")); }
    bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
    TempDir mDir{"qzlualog"};
};

// Registers files in the engine's file map; the map is emptied on destruction.
class MemoryFiles {
public:
    MemoryFiles() = default;
    ~MemoryFiles() { OC50::ShutdownFileSystem(); }
    MemoryFiles(const MemoryFiles&) = delete;
    MemoryFiles& operator=(const MemoryFiles&) = delete;

    void Add(const char* name, std::string bytes) {
        const std::string& kept = mBytes.emplace_back(std::move(bytes));
        OC50::RegisterMemoryFile(name, kept.data(), static_cast<unsigned>(kept.size()));
    }

private:
    std::deque<std::string> mBytes;
};

// Runs a chunk on the state; a Lua error fails the test. The stack is left as it was.
inline void RunLua(lua_State* L, const std::string& code) {
    const int top = lua_gettop(L);
    if (luaL_dostring(L, code.c_str()) != 0)
        ADD_FAILURE() << lua_tostring(L, -1);
    lua_settop(L, top);
}

// The expression's value as tostring gives it; "<error> " and the message when it fails.
inline std::string EvalLua(lua_State* L, const std::string& expression) {
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
        result = lua_tostring(L, -1);
    } else {
        const char* message = lua_tostring(L, -1);
        result = std::string("<error> ") + (message ? message : "?");
    }
    lua_settop(L, top);
    return result;
}

} // namespace qztest
