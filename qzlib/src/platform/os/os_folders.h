#pragma once
// Special folders of the desktop (XDG base directories). Every answer is an absolute path
// without a trailing '/', or empty when the folder cannot be had. Unset HOME or XDG
// variables fall back to the password database, then to empty.
#include <string>

namespace qzos {

// The user's home folder.
std::string HomeFolder();

// $XDG_DATA_HOME (when absolute), else ~/.local/share; created (private) when missing.
std::string UserDataRoot();

// The all-users data root: a shared folder ("/var/games" unless set otherwise, or unless the test
// suite's $QZ_TEST_SHARED_DATA_ROOT names an absolute one), created when missing; empty when it
// cannot be made or is not writable by this user.
std::string SharedDataRoot();
// Points the all-users root elsewhere (tests); empty restores the default.
void SetSharedDataRoot(const std::string& folder);

// The XDG desktop folder ($XDG_DESKTOP_DIR or user-dirs.dirs) when it exists, else home.
std::string DesktopFolder();

// The process's current folder (absolute), empty when it cannot be read.
std::string CurrentFolder();
// Makes an existing folder the process's current folder; false (nothing changed) otherwise.
bool SetCurrentFolder(const std::string& folder);

// The running program's full path (from /proc/self/exe), empty when it cannot be had.
std::string ExecutablePath();

// $XDG_RUNTIME_DIR when it is an absolute path to an existing folder, else empty.
std::string RuntimeFolder();

} // namespace qzos
