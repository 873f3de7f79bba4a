// Packed containers: the writer's bytes, the checked directory reader, the container list and
// its mappings.
#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TFileMapHandler.h"
#include "core/foundation/asset_packs.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// The cast to unsigned makes the shifts well defined for negative input, so -1 becomes four FF
// bytes and 35 becomes 23 00 00 00 on a host of either byte order. The tests can therefore put
// negative counts, offsets and lengths into a directory.
std::string Le32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

// Lays out one directory entry: a length byte, the name without a terminator, then offset and
// length, so it takes 1 + n + 8 bytes. Nothing is checked, which lets tests describe entries that
// the writer would refuse. The name must stay within 255 characters, or the length byte no longer
// matches it.
std::string Entry(const std::string& name, std::int32_t offset, std::int32_t length) {
    return std::string(1, static_cast<char>(name.size())) + name + Le32(offset) + Le32(length);
}

// Builds a container through the real writer, unlike the tests that join Le32 and Entry by hand. A
// refused entry fails the calling test but does not stop it, so the returned bytes then lack that
// entry.
std::string Pack(const std::vector<std::pair<std::string, std::string>>& entries) {
    TAssetPackWriter writer;
    for (const auto& [name, bytes] : entries)
        EXPECT_TRUE(writer.AddEntry(name, bytes)) << name;
    std::string out;
    EXPECT_TRUE(writer.Build(&out));
    return out;
}

// Reads a directory from bytes through a "buffer:" file, as the reader sees any file.
TAssetPackCheck ReadDirectory(const std::string& bytes, std::vector<TAssetPackEntry>* entries,
                              TString* problem = nullptr) {
    TFile file;
    EXPECT_TRUE(file.Open("buffer:", FileModeWrite));
    file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    // Writing leaves the position behind the last byte, so the reader would find nothing without
    // going back to the start.
    file.Seek(0, FileSeekStart);
    TString ignored;
    return ReadAssetPackDirectory(file, static_cast<std::int64_t>(bytes.size()), entries,
                                  problem ? problem : &ignored);
}

} // namespace

TEST(AssetPacksTest, WriterBytesAreTheDocumentedLayout) {
    const std::string bytes = Pack({{"fx/A.lua", "hello"}, {"b", ""}});
    // The first offset is the size of the whole directory: 8 header bytes, 17 for "fx/A.lua" (1 +
    // 8 + 8) and 10 for "b" (1 + 1 + 8) make 35. The five bytes of "hello" end at 40, where the
    // empty entry points although no byte follows.
    const std::string expected = std::string("QZPK") + Le32(2) + Entry("fx/A.lua", 35, 5) + Entry("b", 40, 0) + "hello";
    EXPECT_EQ(bytes, expected);

    std::vector<TAssetPackEntry> entries;
    ASSERT_EQ(ReadDirectory(bytes, &entries), TAssetPackCheck::Ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].name.CStr(), "fx/A.lua");
    EXPECT_EQ(entries[0].offset, 35);
    EXPECT_EQ(entries[0].length, 5);
    EXPECT_STREQ(entries[1].name.CStr(), "b");
    EXPECT_EQ(entries[1].length, 0);
}

// The name's length is stored in one byte, so 255 characters is the longest name and 256 is
// refused.
TEST(AssetPacksTest, WriterRefusesNamesTheFormatOrTheMapCannotHold) {
    TAssetPackWriter writer;
    EXPECT_FALSE(writer.AddEntry("", "x"));
    EXPECT_FALSE(writer.AddEntry(std::string(256, 'a'), "x"));
    EXPECT_TRUE(writer.AddEntry(std::string(255, 'a'), "x"));
    // The explicit length 3 keeps the NUL inside the name; a plain literal would arrive as just
    // "a".
    EXPECT_FALSE(writer.AddEntry(std::string("a\0b", 3), "x"));
    EXPECT_TRUE(writer.AddEntry("Fx/A.lua", "x"));
    EXPECT_FALSE(writer.AddEntry("fx/a.LUA", "y")); // the map would keep only one of them
    // Only the 255-character name and "Fx/A.lua" count; refused names leave the writer usable and
    // its count unchanged.
    EXPECT_EQ(writer.GetEntryCount(), 2u);
}

// The magic decides between the two failures: without all four exact bytes the file is no
// container, while a right magic followed by an incomplete count is damaged. A count of zero or
// below is a valid, empty directory.
TEST(AssetPacksTest, DirectoriesThatAreNotContainersOrHoldNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        TAssetPackCheck expected;
    };
    const std::vector<Case> cases = {
        {"empty file", "", TAssetPackCheck::NotAContainer},
        {"magic cut short", "QZP", TAssetPackCheck::NotAContainer},
        {"other magic", "QZPL" + Le32(0), TAssetPackCheck::NotAContainer},
        {"lower-case magic", "qzpk" + Le32(0), TAssetPackCheck::NotAContainer},
        {"count 0", "QZPK" + Le32(0), TAssetPackCheck::Ok},
        {"negative count", "QZPK" + Le32(-5), TAssetPackCheck::Ok},
        {"count cut short", "QZPK\x01", TAssetPackCheck::Damaged},
    };
    for (const Case& c : cases) {
        std::vector<TAssetPackEntry> entries;
        EXPECT_EQ(ReadDirectory(c.bytes, &entries), c.expected) << c.what;
        EXPECT_TRUE(entries.empty()) << c.what;
    }
}

TEST(AssetPacksTest, LyingDirectoriesAreRefusedWhole) {
    const std::string data = "0123456789";
    // 8 header bytes + one entry "a" (10 bytes) = data at 18.
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The single-entry files are 28 bytes long, so length 11 at offset 18 ends one byte too far,
    // at 29. With 0x7FFFFFFF the sum no longer fits 32 signed bits, and a check done in that width
    // could miss it. In the last case the data starts at 28 and the file ends at 38; entry "b"
    // would end at 39.
    const std::vector<Case> cases = {
        {"offset past the end", "QZPK" + Le32(1) + Entry("a", 100, 1) + data},
        {"length past the end", "QZPK" + Le32(1) + Entry("a", 18, 11) + data},
        {"offset plus length wraps", "QZPK" + Le32(1) + Entry("a", 18, 0x7FFFFFFF) + data},
        {"negative offset", "QZPK" + Le32(1) + Entry("a", -1, 1) + data},
        {"negative length", "QZPK" + Le32(1) + Entry("a", 18, -1) + data},
        {"count larger than the file", "QZPK" + Le32(1000000) + Entry("a", 18, 1) + data},
        {"count far larger than the file", "QZPK" + Le32(0x7FFFFFFF)},
        {"second entry missing", "QZPK" + Le32(2) + Entry("a", 18, 1) + data},
        {"good entry then a bad one", "QZPK" + Le32(2) + Entry("a", 28, 1) + Entry("b", 37, 2) + data},
    };
    for (const Case& c : cases) {
        std::vector<TAssetPackEntry> entries;
        TString problem;
        EXPECT_EQ(ReadDirectory(c.bytes, &entries, &problem), TAssetPackCheck::Damaged) << c.what;
        // One bad entry discards the good ones read before it, so a caller never gets part of a
        // directory.
        EXPECT_TRUE(entries.empty()) << c.what;
        EXPECT_TRUE(problem.IsNotEmpty()) << c.what;
    }
}

// The whole container is 56 bytes, 44 of directory and 12 of data. Even the cut at 55 must fail,
// because "b.xml" claims bytes 52 to 55. The shortest cuts lack the magic and give a different
// result from the later ones, hence the test for anything but Ok.
TEST(AssetPacksTest, EveryTruncationOfAContainerIsRefused) {
    const std::string whole = Pack({{"scripts/a.lua", "print(1)"}, {"b.xml", "<b/>"}});
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<TAssetPackEntry> entries;
        EXPECT_NE(ReadDirectory(whole.substr(0, cut), &entries), TAssetPackCheck::Ok) << "cut at " << cut;
    }
}

TEST(AssetPacksTest, NamesAreCutAtTheirFirstNulAndEmptyOnesLeftOut) {
    const std::string bytes = "QZPK" + Le32(3) + Entry(std::string("ab\0cd", 5), 43, 1) +
                              Entry(std::string("\0x", 2), 43, 1) + Entry("a", 43, 1) + "z";
    // Guards the hand-computed offset 43: 8 header bytes plus entries of 14, 11 and 10. If a name
    // changes, this stops the test before the offsets mislead.
    ASSERT_EQ(bytes.size(), 44u);
    std::vector<TAssetPackEntry> entries;
    ASSERT_EQ(ReadDirectory(bytes, &entries), TAssetPackCheck::Ok);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].name.CStr(), "ab");
    EXPECT_STREQ(entries[1].name.CStr(), "a");
}

TEST(AssetPacksTest, ContainerEntersTheMapAndReadsFromItsMapping) {
    qztest::TempDir dir("qzpack");
    const std::string bytes = Pack({{"Fx/A.lua", "alpha"}, {"data/b.bin", std::string("\0\xff\x01", 3)}});
    ASSERT_TRUE(qztest::WriteFile(dir.File("one.qzp"), bytes));

    TFileMap map;
    // The container list is shared by the whole process and not tied to this map, so earlier tests
    // may have filled it. The count before opening is the index the next container gets.
    const int index = GetAssetPackCount();
    OpenAssetPack(map, TString("::") + dir.File("one.qzp").c_str());
    ASSERT_EQ(GetAssetPackCount(), index + 1);

    const TFileMapValue* a = map.Find("fx/a.lua");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, TFileMapValue::Kind::Container);
    EXPECT_EQ(a->container, index);

    const std::uint8_t* start = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(GetAssetPackBytes(index, &start, &size));
    ASSERT_EQ(size, bytes.size());
    // Offsets count from the start of the container file, header included, so they are added
    // directly to the start of the mapping.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start) + a->offset, static_cast<std::size_t>(a->length)),
              "alpha");
    const TFileMapValue* b = map.Find("data/b.bin");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::memcmp(start + b->offset, "\0\xff\x01", 3), 0);

    // Read again under the same path: same index, no new list entry, and the old mapping
    // stays readable for whoever still reads it.
    OpenAssetPack(map, TString("::") + dir.File("one.qzp").c_str());
    EXPECT_EQ(GetAssetPackCount(), index + 1);
    EXPECT_EQ(map.Find("fx/a.lua")->container, index);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start) + a->offset, 5), "alpha");
}

TEST(AssetPacksTest, EmptyContainerTakesAnIndexAndDuplicateNamesKeepTheLastEntry) {
    qztest::TempDir dir("qzpack");
    ASSERT_TRUE(qztest::WriteFile(dir.File("empty.qzp"), "QZPK" + Le32(0)));
    // Built by hand because the writer refuses names that differ only in case. The data starts at
    // 28 (8 + 10 + 10), so "x" points at "1" and "X" at "2"; the later entry wins with offset 29.
    const std::string dup = "QZPK" + Le32(2) + Entry("x", 28, 1) + Entry("X", 29, 1) + "12";
    ASSERT_TRUE(qztest::WriteFile(dir.File("dup.qzp"), dup));

    TFileMap map;
    const int before = GetAssetPackCount();
    OpenAssetPack(map, TString("::") + dir.File("empty.qzp").c_str());
    EXPECT_EQ(GetAssetPackCount(), before + 1);
    EXPECT_EQ(map.Size(), 0u);
    const std::uint8_t* start = nullptr;
    std::size_t size = 0;
    EXPECT_TRUE(GetAssetPackBytes(before, &start, &size));
    // Even without entries the file is mapped: four bytes of magic and four of count.
    EXPECT_EQ(size, 8u);

    OpenAssetPack(map, TString("::") + dir.File("dup.qzp").c_str());
    ASSERT_EQ(map.Size(), 1u);
    EXPECT_EQ(map.Find("x")->offset, 29);
}

TEST(AssetPacksTest, RefusedContainersAndEntriesEnterNothingAndAreLogged) {
    qztest::TempDir dir("qzpack");
    SetLogDirectory(dir.Path().c_str());
    ASSERT_TRUE(qztest::WriteFile(dir.File("magic.qzp"), "ZZZZ" + Le32(1) + Entry("a", 18, 1) + "x"));
    ASSERT_TRUE(qztest::WriteFile(dir.File("lying.qzp"), "QZPK" + Le32(1) + Entry("a", 18, 99) + "x"));
    // The writer accepts these prefixed names, so it is opening the container that has to leave
    // them out.
    ASSERT_TRUE(qztest::WriteFile(dir.File("prefixed.qzp"),
                                  Pack({{"USER:prefsdb.dat", "x"}, {"common:a", "x"}, {"::/tmp/a", "x"}, {"ok", "y"}})));

    TFileMap map;
    const int before = GetAssetPackCount();
    OpenAssetPack(map, TString("::") + dir.File("magic.qzp").c_str());
    OpenAssetPack(map, TString("::") + dir.File("lying.qzp").c_str());
    OpenAssetPack(map, TString("::") + dir.File("missing.qzp").c_str());
    EXPECT_EQ(map.Size(), 0u);
    // A refused container takes no index, unlike an empty one.
    EXPECT_EQ(GetAssetPackCount(), before);

    // Entries that would shadow the player's files are left out; the rest of the container stays.
    OpenAssetPack(map, TString("::") + dir.File("prefixed.qzp").c_str());
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_NE(map.Find("ok"), nullptr);

    const std::string log = qztest::ReadFile(dir.File("logfile.txt"));
    // Ends the redirection once the log has been read, so that it does not outlast this test's
    // directory.
    SetLogDirectory(nullptr);
    EXPECT_NE(log.find("ERROR: Damaged flat file ::" + dir.File("lying.qzp") + ": entry a lies outside the file"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("entry USER:prefsdb.dat names a data folder; left out"), std::string::npos) << log;
    EXPECT_EQ(log.find("magic.qzp"), std::string::npos) << "a wrong magic is skipped without a word";
    EXPECT_EQ(log.find("missing.qzp"), std::string::npos);
}

TEST(AssetPacksTest, MappedFileHandlersShareOneMapping) {
    qztest::TempDir dir("qzpack");
    ASSERT_TRUE(qztest::WriteFile(dir.File("m.bin"), "mapped bytes"));
    TFileMapHandler handler;
    EXPECT_EQ(handler.GetData(), nullptr);
    ASSERT_TRUE(handler.Open(TString("::") + dir.File("m.bin").c_str()));
    ASSERT_EQ(handler.GetSize(), 12u);
    EXPECT_EQ(std::memcmp(handler.GetData(), "mapped bytes", 12), 0);

    TFileMapHandler copy = handler;
    EXPECT_EQ(copy.GetData(), handler.GetData());
    // A copy letting go leaves the mapping to the others.
    copy.Close();
    EXPECT_EQ(copy.GetData(), nullptr);
    // Closing drops the data but keeps the path.
    EXPECT_EQ(copy.GetPath(), handler.GetPath());
    ASSERT_NE(handler.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(handler.GetData(), "mapped bytes", 12), 0);

    TFileMapHandler missing;
    EXPECT_FALSE(missing.Open(TString("::") + dir.File("none.bin").c_str()));
    EXPECT_EQ(missing.GetData(), nullptr);
    ASSERT_TRUE(qztest::WriteFile(dir.File("empty.bin"), ""));
    // An empty file fails to open just as a missing one does, so callers cannot tell the two apart
    // by this result.
    EXPECT_FALSE(missing.Open(dir.File("empty.bin").c_str()));
}
