/*
 * Checks that WriteFileAtomic replaces a file's content in one call, keeps the content it replaced
 * at an optional second path, and changes nothing when it fails. Each test works in a TempDir of
 * its own, reads the files back and compares a sorted listing of the folder. The listing matters
 * as much as the content: a temporary left behind shows up there as an extra name.
 */
#include "platform/os/os_atomic_write.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sorted because directory_iterator gives no fixed order, while the tests compare with literal
// lists. Subfolders are listed by name but not entered.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OsAtomicWrite, ReplacesTheContentAndKeepsThePreviousOne) {
    qztest::TempDir dir;
    const std::string path = dir.File("scores.dat"), previous = dir.File("scores.dat.bak");
    std::string error;
    ASSERT_TRUE(qzos::WriteFileAtomic(path, "first", previous, &error)) << error;
    EXPECT_EQ(qztest::ReadFile(path), "first");
    EXPECT_FALSE(fs::exists(previous)) << "there was nothing before";

    // A new file is private; a replaced one keeps its permission bits.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // 0640 differs from the 0600 a new file gets, so the check further down can tell kept bits
    // from reset ones.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    // Two replacements in a row show that only one generation is kept: after "third", the previous
    // copy holds the 100000 characters and "first" is gone.
    ASSERT_TRUE(qzos::WriteFileAtomic(path, std::string(100000, 'x'), previous, &error)) << error;
    ASSERT_TRUE(qzos::WriteFileAtomic(path, "third", previous, &error)) << error;
    EXPECT_EQ(qztest::ReadFile(path), "third");
    EXPECT_EQ(qztest::ReadFile(previous), std::string(100000, 'x'));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Empty content is a valid write and leaves an empty file, not an error.
    ASSERT_TRUE(qzos::WriteFileAtomic(path, "", {}, &error)) << error;
    EXPECT_EQ(qztest::ReadFile(path), "");
    EXPECT_EQ(qztest::ReadFile(previous), std::string(100000, 'x')) << "no previous path: the copy stays";
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"scores.dat", "scores.dat.bak"})) << "no temporary left";
}

// What a save killed mid-way leaves goes at the next save; a fresh temporary (another instance
// saving right now) and names that only look alike stay.
TEST(OsAtomicWrite, StaleTemporariesOfAKilledSaveAreRemoved) {
    qztest::TempDir dir;
    const std::string path = dir.File("hiscore.dat"), previous = dir.File("hiscore.dat.bak");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The first two names have six characters after ".tmp-" and belong to the target or its
    // previous copy, so they go once old. "fresh1" has six as well and is spared by its age alone;
    // "toolong1" has eight, and "other.dat" is another target.
    for (const char* name : {"hiscore.dat.tmp-AbC123", "hiscore.dat.bak.tmp-x0x0x0", "hiscore.dat.tmp-fresh1",
                             "hiscore.dat.tmp-toolong1", "other.dat.tmp-AbC123"}) {
        ASSERT_TRUE(qztest::WriteFile(dir.File(name), "left over"));
        if (std::string(name).find("fresh") == std::string::npos) fs::last_write_time(dir.File(name), old);
    }
    std::string error;
    ASSERT_TRUE(qzos::WriteFileAtomic(path, "scores", previous, &error)) << error;
    // No hiscore.dat.bak appears, since there was no hiscore.dat to keep.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"hiscore.dat", "hiscore.dat.tmp-fresh1",
                                                           "hiscore.dat.tmp-toolong1", "other.dat.tmp-AbC123"}));
}

TEST(OsAtomicWrite, FailuresLeaveEverythingAsItWas) {
    qztest::TempDir dir;
    const std::string path = dir.File("a.dat");
    ASSERT_TRUE(qzos::WriteFileAtomic(path, "kept"));
    struct Case {
        const char* what;
        std::string path;
        std::string previous;
    } cases[] = {
        {"missing folder", dir.File("none/a.dat"), {}},
        {"no file name", dir.Path() + "/", {}},
        {"previous copy elsewhere", path, dir.File("sub/a.bak")},
        {"a folder in the way", dir.Path(), {}},
    };
    // The folder for the third case exists, so that refusal is about the copy lying outside the
    // target's folder, not about a missing one.
    fs::create_directories(dir.File("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(qzos::WriteFileAtomic(c.path, "new", c.previous, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(qztest::ReadFile(path), "kept");
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"a.dat", "sub"}));
    }
}

} // namespace
