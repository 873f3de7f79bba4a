#pragma once

// Shared fixtures of the Lua host tests: a captured log and Lua files served from memory.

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

} // namespace qztest
