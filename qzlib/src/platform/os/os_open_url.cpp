/*
 * Checks a link's scheme and characters, then starts the opener as a child process that inherits
 * this environment. A detached thread waits for the child, so the caller never blocks on it, and
 * true means the program was started, not that the link was shown.
 */
#include "platform/os/os_open_url.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace qzos {
namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

bool IsOpenableUrl(const std::string& url) {
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://") && !StartsWithNoCase(url, "mailto:"))
        return false;
    // Taken as unsigned, UTF-8 bytes from 0x80 up are not mistaken for control characters.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool OpenUrl(const std::string& url, const std::string& program) {
    if (!IsOpenableUrl(url))
        return false;
    std::string opener = program.empty() ? std::string("xdg-open") : program;
    // The entries point into opener and url, which both outlive the spawn call; the null ends the
    // list.
    std::vector<char*> argv = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = opener.find('/') == std::string::npos
                           ? ::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ)
                           : ::posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0)
        return false;
    // The opener usually hands the link on and ends at once; reap it so no zombie stays.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace qzos
