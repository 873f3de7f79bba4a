/*
 * Checks MappedFile over its life: opening, reading, moving, closing and refusing what can't be
 * mapped.
 */
#include "platform/os/os_mmap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>

namespace {

TEST(OsMmapTest, MapsAWholeFileReadOnly) {
    qztest::TempDir dir("qzmmap");
    // The length of 12 is given because the content has zero bytes inside; without it the string
    // would end after "QZPK".
    ASSERT_TRUE(qztest::WriteFile(dir.File("pack"), std::string("QZPK\0\0\0\0tail", 12)));
    qzos::MappedFile map;
    ASSERT_TRUE(map.Open(dir.File("pack")));
    ASSERT_EQ(12u, map.Size());
    EXPECT_EQ(0, std::memcmp(map.Data(), "QZPK\0\0\0\0tail", 12));

    // The mapping outlives the file's name.
    std::filesystem::remove(dir.File("pack"));
    qzos::MappedFile moved(std::move(map));
    // Looks at the moved-from object on purpose: it must no longer hold the mapping.
    EXPECT_FALSE(map.IsOpen());
    EXPECT_EQ(0, std::memcmp(moved.Data() + 8, "tail", 4));
    moved.Close();
    EXPECT_EQ(nullptr, moved.Data());
    EXPECT_EQ(0u, moved.Size());
}

TEST(OsMmapTest, RefusesWhatIsNotAFileWithBytes) {
    qztest::TempDir dir("qzmmap");
    ASSERT_TRUE(qztest::WriteFile(dir.File("empty"), ""));
    ASSERT_TRUE(qztest::WriteFile(dir.File("ok"), "x"));
    qzos::MappedFile map;
    // Starts with an open map, so the first refusal also shows that a failed Open drops the
    // earlier mapping.
    ASSERT_TRUE(map.Open(dir.File("ok")));
    for (const std::string& path : {dir.File("empty"), dir.File("missing"), dir.Path(), std::string()}) {
        EXPECT_FALSE(map.Open(path)) << path;
        EXPECT_FALSE(map.IsOpen()) << path;
    }
}

} // namespace
