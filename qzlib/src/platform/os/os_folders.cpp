/*
 * Finds the special folders by asking the environment first and falling back from there:
 * HomeFolder to the password database, UserDataRoot and DesktopFolder to places below or at the
 * home folder. A relative value in the environment counts as unset. Only the two data roots are
 * created when missing. The override for the shared root is process-wide state that its setter and
 * reader touch under one mutex.
 */
#include "platform/os/os_folders.h"

#include "platform/os/os_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace qzos {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string StripTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::mutex g_sharedMutex;
std::string g_sharedRoot; // empty: the default

// The value of XDG_DESKTOP_DIR in user-dirs.dirs: "$HOME/..." or an absolute path.
std::string DesktopFromUserDirs(const std::string& home) {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        // The key must be the first text after the blanks, so a line commented out with "#" does
        // not match. The first line that matches decides, since every path below it returns.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"') {
            // With home "/home/u", the value "$HOME/Desktop" in quotes loses them here, and the
            // five characters of "$HOME" are then replaced to give "/home/u/Desktop". Without a
            // closing quote the rest of the line is taken.
            const std::size_t close = value.find('"', 1);
            value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty())
                return {};
            value = home + value.substr(5);
        }
        if (!value.empty() && value[0] == '/')
            return StripTrailingSlash(value);
        return {};
    }
    return {};
}

} // namespace

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty() && home[0] == '/')
        return StripTrailingSlash(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it knows no limit, and the fixed size is used then.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* result = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested. The folder's name
    // lies inside buf and is copied into the answer before buf goes away.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return StripTrailingSlash(result->pw_dir);
    return {};
}

std::string UserDataRoot() {
    std::string root = Env("XDG_DATA_HOME");
    // The base-directory rules ignore relative values.
    if (root.empty() || root[0] != '/') {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        root = home + "/.local/share";
    }
    root = StripTrailingSlash(root);
    if (!MakeFolders(root, true))
        return {};
    return root;
}

std::string SharedDataRoot() {
    std::string root;
    {
        // The lock covers just the copy, so a setter on another thread never waits for the file
        // system work below.
        std::lock_guard<std::mutex> lock(g_sharedMutex);
        root = g_sharedRoot;
    }
    // The test suite's own: the programs its tests start keep their shared data in the test's
    // home. Absolute paths only, like the XDG variables.
    if (root.empty()) {
        root = Env("QZ_TEST_SHARED_DATA_ROOT");
        if (root.empty() || root[0] != '/')
            root = "/var/games";
    }
    root = StripTrailingSlash(root);
    if (!IsFolder(root) && !MakeFolders(root, false))
        return {};
    // A folder that exists may still belong to someone else, so access is tested even when nothing
    // had to be created.
    if (!PathAccess(root, kAccessReadWrite))
        return {};
    return root;
}

void SetSharedDataRoot(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    // The value is stored unchecked; SharedDataRoot creates and tests the folder on each call.
    g_sharedRoot = folder;
}

std::string DesktopFolder() {
    const std::string home = HomeFolder();
    std::string desktop = Env("XDG_DESKTOP_DIR");
    // The file is read only when the variable gives no absolute path. An empty result passes
    // through the stripping unchanged and ends in the home folder, which may be empty too.
    if (desktop.empty() || desktop[0] != '/')
        desktop = DesktopFromUserDirs(home);
    desktop = StripTrailingSlash(desktop);
    if (!desktop.empty() && IsFolder(desktop))
        return desktop;
    return home;
}

std::string CurrentFolder() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        // Only a buffer that is too small is worth another try. It doubles from 4096 bytes up to 1
        // MiB, eight steps, and then the call gives up.
        if (errno != ERANGE || buf.size() >= (1u << 20))
            return {};
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

bool SetCurrentFolder(const std::string& folder) {
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

std::string ExecutablePath() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink neither terminates the text nor reports a cut, so an answer that fills the
        // buffer exactly is taken as cut and read again with twice the room.
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        if (buf.size() >= (1u << 20))
            return {};
        buf.resize(buf.size() * 2);
    }
}

std::string RuntimeFolder() {
    const std::string dir = StripTrailingSlash(Env("XDG_RUNTIME_DIR"));
    if (dir.empty() || dir[0] != '/' || !IsFolder(dir))
        return {};
    return dir;
}

} // namespace qzos
