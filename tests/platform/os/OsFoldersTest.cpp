/*
 * Checks where the program looks for its home, desktop, user data and shared data folders, by
 * steering the lookups through environment variables. ScopedEnv objects hold the variables for a
 * block or a test, and temporary folders stand in for real homes. The shared root also has an
 * override inside the process, which outlives a test unless it is cleared with an empty string.
 */
#include "platform/os/os_folders.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using qztest::ScopedEnv;

TEST(OsFoldersTest, UserDataRootFollowsXdgAndIgnoresRelativeValues) {
    qztest::TempDir home("qzhome");
    ScopedEnv h("HOME", home.Path().c_str());
    {
        // The trailing slash is dropped from the result, and asking for the root also creates the
        // folder.
        ScopedEnv data("XDG_DATA_HOME", (home.Path() + "/xdg/").c_str());
        EXPECT_EQ(home.Path() + "/xdg", qzos::UserDataRoot());
        EXPECT_TRUE(fs::is_directory(home.File("xdg")));
    }
    // A relative, an empty and an unset value all lead to the default below HOME.
    for (const char* value : {"relative/data", "", static_cast<const char*>(nullptr)}) {
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(home.Path() + "/.local/share", qzos::UserDataRoot()) << (value ? value : "unset");
    }
    // The home started empty, so .local was made by the calls above, with access for the owner
    // only.
    EXPECT_EQ(fs::perms::owner_all, fs::status(home.File(".local")).permissions());
}

TEST(OsFoldersTest, NoHomeVariableFallsBackWithoutCrashing) {
    qztest::TempDir config("qzcfg");
    ScopedEnv h("HOME", nullptr);
    ScopedEnv cfg("XDG_CONFIG_HOME", config.Path().c_str());
    ScopedEnv desk("XDG_DESKTOP_DIR", nullptr);
    const std::string home = qzos::HomeFolder();
    // Without HOME the answer depends on the machine, so either an empty or an absolute path is
    // accepted.
    EXPECT_TRUE(home.empty() || home[0] == '/') << home;
    EXPECT_EQ(home, qzos::DesktopFolder());
    // A relative HOME must give the same answer as none at all.
    ScopedEnv relative("HOME", "not/absolute");
    EXPECT_EQ(home, qzos::HomeFolder());
}

TEST(OsFoldersTest, MissingDesktopFallsBackToHome) {
    qztest::TempDir home("qzhome");
    ScopedEnv h("HOME", home.Path().c_str());
    ScopedEnv cfg("XDG_CONFIG_HOME", home.File("cfg").c_str());
    ScopedEnv desk("XDG_DESKTOP_DIR", nullptr);
    // The named folder doesn't exist yet, so the first lookup gives the home. Once it is created
    // the next lookup finds it, which shows that the fallback isn't remembered.
    ASSERT_TRUE(qztest::WriteFile(home.File("cfg/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n"));
    EXPECT_EQ(home.Path(), qzos::DesktopFolder());
    fs::create_directories(home.File("Gone"));
    EXPECT_EQ(home.File("Gone"), qzos::DesktopFolder());
}

TEST(OsFoldersTest, SharedRootMustBeWritable) {
    qztest::TempDir shared("qzshared");
    qzos::SetSharedDataRoot(shared.File("made/here"));
    EXPECT_EQ(shared.File("made/here"), qzos::SharedDataRoot());
    ASSERT_TRUE(qztest::WriteFile(shared.File("file"), "x"));
    // No folder can be made below a plain file, so the root is the empty string.
    qzos::SetSharedDataRoot(shared.File("file/below"));
    EXPECT_EQ("", qzos::SharedDataRoot());
    qzos::SetSharedDataRoot("");
}

// The suite's main gives every test a home of its own, the shared root included: a test run as
// root must not make the machine's /var/games. The in-process override still goes first.
TEST(OsFoldersTest, EveryTestKeepsTheSharedRootInItsOwnHome) {
    const char* shared = std::getenv("QZ_TEST_SHARED_DATA_ROOT");
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(shared && data);
    EXPECT_EQ(fs::path(data).parent_path(), fs::path(shared).parent_path());
    EXPECT_EQ(shared, qzos::SharedDataRoot());
    EXPECT_TRUE(fs::is_directory(shared));
    qztest::TempDir other("qzshared");
    qzos::SetSharedDataRoot(other.File("set"));
    EXPECT_EQ(other.File("set"), qzos::SharedDataRoot());
    // Clearing the override brings the environment variable back into force, and its new value is
    // read at the next call.
    qzos::SetSharedDataRoot("");
    ScopedEnv moved("QZ_TEST_SHARED_DATA_ROOT", (other.Path() + "/moved/").c_str());
    EXPECT_EQ(other.File("moved"), qzos::SharedDataRoot());
}

} // namespace
