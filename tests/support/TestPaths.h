#pragma once
// Folders and programs of the build and source trees, named to the compiler relative to the build
// folder (so a compiled test reads the same in every clone and ccache reuses it) and found at run
// time from the test program's own place: every test program lies one folder below the build
// folder (build/<preset>/tests, build/fuzz/fuzz).
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

namespace qztest {

inline const char* TreePath(const char* fromBuildFolder) {
    static std::mutex lock;
    static std::deque<std::string> kept;  // the answers stay where they are for the whole run
    const std::lock_guard<std::mutex> hold(lock);
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    const std::filesystem::path root = self.parent_path().parent_path();
    kept.push_back((root / fromBuildFolder).lexically_normal().string());
    return kept.back().c_str();
}

}  // namespace qztest
