/*
 * Walks folders with TDirectoryIterator and checks which names it hands out. List drains one
 * iterator into a sorted vector, and the tests compare that vector with a tree built in a fresh
 * temporary folder. The last test calls Next and Reopen directly, to see one iterator end, start
 * over and close.
 */
#include "core/foundation/TDirectoryIterator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace OC50;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> List(const std::string& folder, bool withFolders) {
    std::vector<std::string> out;
    TDirectoryIterator it{TString(folder.c_str())};
    TString name;
    bool isFolder = false;
    // A null flag pointer asks for files only; with a pointer, folders come too and get a trailing
    // slash here.
    while (it.Next(&name, withFolders ? &isFolder : nullptr))
        out.push_back(std::string(name.CStr()) + (withFolders && isFolder ? "/" : ""));
    // Sorted so that the checks don't depend on the order in which Next answers.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TDirectoryIteratorTest, ListsFilesAndOnRequestFolders) {
    qztest::TempDir dir("qzdir");
    ASSERT_TRUE(qztest::WriteFile(dir.File("assets/b.txt"), "b"));
    ASSERT_TRUE(qztest::WriteFile(dir.File("assets/A.lua"), "a"));
    fs::create_directories(dir.File("assets/sub"));
    fs::create_directory_symlink(dir.File("assets/sub"), dir.File("assets/link"));
    // The target is never created, so this link leads nowhere: it is listed as a file, while the
    // link to a folder counts as a folder.
    fs::create_symlink(dir.File("assets/gone"), dir.File("assets/dangling"));

    EXPECT_EQ((std::vector<std::string>{"A.lua", "b.txt", "dangling"}), List(dir.File("assets"), false));
    EXPECT_EQ((std::vector<std::string>{"A.lua", "b.txt", "dangling", "link/", "sub/"}),
              List(dir.File("assets"), true));
    EXPECT_EQ(List(dir.File("assets"), true), List(dir.File("assets/"), true));
}

TEST(TDirectoryIteratorTest, EmptyMissingAndFolderOnlyListingsAnswerNothing) {
    qztest::TempDir dir("qzdir");
    fs::create_directories(dir.File("empty"));
    fs::create_directories(dir.File("folders/one"));
    fs::create_directories(dir.File("folders/two"));
    EXPECT_TRUE(List(dir.File("empty"), true).empty());
    EXPECT_TRUE(List(dir.File("missing"), true).empty());
    EXPECT_TRUE(List(dir.File("folders"), false).empty());
    // An empty path lists nothing, not the current folder.
    EXPECT_TRUE(List("", true).empty());
}

TEST(TDirectoryIteratorTest, ReopenRestartsAndEmptyCloses) {
    qztest::TempDir dir("qzdir");
    ASSERT_TRUE(qztest::WriteFile(dir.File("f"), "f"));
    TDirectoryIterator it{TString(dir.Path().c_str())};
    TString name;
    ASSERT_TRUE(it.Next(&name, nullptr));
    EXPECT_FALSE(it.Next(&name, nullptr));
    it.Reopen(TString(dir.Path().c_str()));
    EXPECT_TRUE(it.Next(&name, nullptr));
    it.Reopen(TString());
    EXPECT_FALSE(it.Next(&name, nullptr));
}

} // namespace
