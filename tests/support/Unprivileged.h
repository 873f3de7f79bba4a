#pragma once
// Checks of what a user without special rights may do, run even where the tests run as root.

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace qztest {

// Runs `body` directly when the process has no special rights. As root it runs in a forked child
// that hands `folder` (recursively) to "nobody" and drops to that user first; an assertion that
// fails in the child fails the test.
inline void RunUnprivileged(const std::string& folder, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to drop to";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        namespace fs = std::filesystem;
        std::error_code ignored;
        // Every folder on the way must let the user through; the tree itself becomes theirs.
        for (fs::path up = fs::path(folder).parent_path(); !up.empty() && up != up.root_path(); up = up.parent_path())
            if ((fs::status(up, ignored).permissions() & fs::perms::others_exec) == fs::perms::none)
                fs::permissions(up, fs::perms::others_exec, fs::perm_options::add, ignored);
        if (::lchown(folder.c_str(), uid, gid) != 0) std::_Exit(3);
        for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            (void)::lchown(it->path().c_str(), uid, gid);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) std::_Exit(4);
        body();
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged run failed (status " << status << ")";
}

} // namespace qztest
