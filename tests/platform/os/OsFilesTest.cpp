/*
 * Checks the helpers that open streams, identify folders and create them, using real entries in a
 * temporary folder. The refusals matter as much as the successes: a folder, a pipe or a plain file
 * in the wrong place must give a null stream or false.
 */
#include "platform/os/os_files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(OsFilesTest, StreamsOpenOnlyRegularFiles) {
    qztest::TempDir dir("qzfiles");
    EXPECT_EQ(nullptr, qzos::OpenStream(dir.Path(), "rb"));
    EXPECT_EQ(nullptr, qzos::OpenStream(dir.Path(), "rb+"));
    EXPECT_EQ(nullptr, qzos::OpenStream("", "rb"));
    EXPECT_EQ(nullptr, qzos::OpenStream(dir.File("missing"), "rb+"));
    EXPECT_EQ(nullptr, qzos::OpenStream(dir.File("x"), "r+w"));
    // A pipe without a writer would block a plain open for reading.
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(0, std::system(("mkfifo '" + fifo + "'").c_str()));
    EXPECT_EQ(nullptr, qzos::OpenStream(fifo, "rb"));
    std::FILE* f = qzos::OpenStream(dir.File("new"), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("abc", f);
    std::fclose(f);
    // Append mode keeps "abc" and adds to it; a second "wb" would leave only "d".
    f = qzos::OpenStream(dir.File("new"), "ab");
    ASSERT_NE(nullptr, f);
    std::fputs("d", f);
    std::fclose(f);
    EXPECT_EQ("abcd", qztest::ReadFile(dir.File("new")));
}

TEST(OsFilesTest, FolderIdentityFollowsLinks) {
    qztest::TempDir dir("qzfiles");
    fs::create_directories(dir.File("real"));
    fs::create_directory_symlink(dir.File("real"), dir.File("link"));
    qzos::FileId a, b, c;
    // Two paths have the same identity when they lead to the same folder, so the link equals its
    // target while the parent folder differs.
    ASSERT_TRUE(qzos::GetFileId(dir.File("real"), &a));
    ASSERT_TRUE(qzos::GetFileId(dir.File("link"), &b));
    ASSERT_TRUE(qzos::GetFileId(dir.Path(), &c));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(qzos::GetFileId(dir.File("missing"), &a));
}

TEST(OsFilesTest, MakeFoldersBuildsEveryLevelOnce) {
    qztest::TempDir dir("qzfiles");
    EXPECT_TRUE(qzos::MakeFolders(dir.File("a/b/c"), false));
    // Repeating the call succeeds, because folders that already exist count as made.
    EXPECT_TRUE(qzos::MakeFolders(dir.File("a/b/c"), false));
    EXPECT_TRUE(qzos::MakeFolder(dir.File("a")));
    ASSERT_TRUE(qztest::WriteFile(dir.File("plain"), "x"));
    // An existing name counts only if it is a folder, so a plain file fails here, and so does
    // building a level below it.
    EXPECT_FALSE(qzos::MakeFolder(dir.File("plain")));
    EXPECT_FALSE(qzos::MakeFolders(dir.File("plain/x"), false));
}

} // namespace
