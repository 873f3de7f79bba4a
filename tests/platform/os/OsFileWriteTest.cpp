/*
 * Checks three helpers that don't depend on one another: writing at an offset in a file, the local
 * time as text, and filling a buffer with random bytes.
 */
#include "platform/os/os_file_write.h"
#include "platform/os/os_random.h"
#include "platform/os/os_time.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

TEST(OsFileWrite, WritesAtTheOffsetWithoutCuttingTheRest) {
    qztest::TempDir dir;
    const std::string path = dir.File("f.txt");
    EXPECT_EQ(qzos::WriteFileAt(path, 0, "hello world"), 11);
    // The result is the number of bytes written, here the five that replace "world" from offset 6
    // on.
    EXPECT_EQ(qzos::WriteFileAt(path, 6, "there"), 5);
    EXPECT_EQ(qztest::ReadFile(path), "hello there");
    EXPECT_EQ(qzos::WriteFileAt(path, 0, "J"), 1);
    EXPECT_EQ(qztest::ReadFile(path), "Jello there");
    // A missing parent folder is not created; the call gives -1.
    EXPECT_EQ(qzos::WriteFileAt(dir.File("missing/f.txt"), 0, "x"), -1);
}

TEST(OsTime, LocalTimeHasTheFixedEnglishForm) {
    const std::string text = qzos::LocalTimeText();
    // A one-digit day is padded with a space, not a zero.
    EXPECT_TRUE(std::regex_match(
        text, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                         "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
        << text;
}

TEST(OsRandom, FillsTheWholeBuffer) {
    unsigned char a[64] = {}, b[64] = {};
    ASSERT_TRUE(qzos::FillRandom(a, sizeof a));
    ASSERT_TRUE(qzos::FillRandom(b, sizeof b));
    // Both buffers start as zeros, so calls that wrote nothing would leave them equal.
    EXPECT_NE(std::string(reinterpret_cast<char*>(a), sizeof a), std::string(reinterpret_cast<char*>(b), sizeof b));
}
