// Reading one entry of a mapped container: positions, the end-of-file flag and entries that
// cannot be read.
#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TFlatFileMap.h"
#include "core/foundation/asset_packs.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace OC50;

namespace {

// Writes a small pack with one five-byte and one empty entry, opens it as a map and keeps copies
// of both map values, which the tests hand straight to TFlatFileMap.
class TFlatFileMapTest : public testing::Test {
protected:
    void SetUp() override {
        TAssetPackWriter writer;
        // The length is given because the first byte is zero: without it the string would end at
        // once and the entry would be empty.
        ASSERT_TRUE(writer.AddEntry("five.bin", std::string("\x00\x41\x7F\x80\xFF", 5)));
        ASSERT_TRUE(writer.AddEntry("empty.txt", ""));
        ASSERT_TRUE(writer.WriteToFile(m_dir.File("flat.qzp")));
        OpenAssetPack(m_map, TString("::") + m_dir.File("flat.qzp").c_str());
        const TFileMapValue* five = m_map.Find("five.bin");
        // Stops the setup before a missing entry is dereferenced on the next line.
        ASSERT_NE(nullptr, five);
        m_five = *five;
        m_empty = *m_map.Find("empty.txt");
    }

    qztest::TempDir m_dir{"qzflat"};
    TFileMap m_map;
    TFileMapValue m_five;
    TFileMapValue m_empty;
};

TEST_F(TFlatFileMapTest, AnswersEveryByteThenEnd) {
    TFlatFileMap flat;
    ASSERT_TRUE(flat.Open(m_five, FileModeRead));
    EXPECT_FALSE(flat.IsEOF());
    unsigned char byte = 0;
    for (int expected : {0x00, 0x41, 0x7F, 0x80, 0xFF}) {
        ASSERT_EQ(1u, flat.Read(&byte, 1));
        EXPECT_EQ(expected, byte);
    }
    // A read that ends exactly at the end does not set the flag; the next one does.
    EXPECT_FALSE(flat.IsEOF());
    // Nothing is left at position 5; only this failed read raises the flag.
    EXPECT_EQ(0u, flat.Read(&byte, 1));
    EXPECT_TRUE(flat.IsEOF());
    // Steps from 5 back to 4 and clears the flag, as a real move does.
    flat.Unget();
    EXPECT_FALSE(flat.IsEOF());
    EXPECT_EQ(4, flat.Tell());
}

TEST_F(TFlatFileMapTest, SeeksClampToTheSizeAndKeepTheFlagWhenClamped) {
    TFlatFileMap flat;
    ASSERT_TRUE(flat.Open(m_five, FileModeRead));
    char buffer[8];
    // Asks for 8 of 5 bytes to raise the flag, so the first cases can show that a clamped seek
    // leaves it up.
    EXPECT_EQ(5u, flat.Read(buffer, 8));
    ASSERT_TRUE(flat.IsEOF());
    // The cases share one reader and depend on their order. After the seek to 2, nine further
    // would be 11, which is clamped to 5; the flag stays clear because the seeks before had
    // already cleared it.
    struct Case {
        long offset;
        int origin;
        long position;
        bool eof;
    } cases[] = {
        {100, FileSeekStart, 5, true},  // clamped: flag unchanged
        {-1, FileSeekStart, 5, true},   // before the start counts as past the end
        {0, FileSeekEnd, 5, false},     // exactly at the end is a real position
        {2, FileSeekStart, 2, false},
        {9, FileSeekCurrent, 5, false}, // clamped, flag still clear
        {-5, FileSeekEnd, 0, false},
    };
    for (const Case& c : cases) {
        flat.Seek(c.offset, c.origin);
        EXPECT_EQ(c.position, flat.Tell()) << c.offset << " from " << c.origin;
        EXPECT_EQ(c.eof, flat.IsEOF()) << c.offset << " from " << c.origin;
    }
}

TEST_F(TFlatFileMapTest, WriteModesOpenButWriteNothing) {
    TFlatFileMap flat;
    // A mode that writes is accepted on a packed entry, but Write then takes no bytes.
    ASSERT_TRUE(flat.Open(m_five, FileModeUpdate));
    EXPECT_EQ(0u, flat.Write("zz", 2));
    ASSERT_TRUE(flat.Open(m_empty, FileModeRead));
    EXPECT_EQ(0, flat.GetSize());
    char b;
    // Even an empty entry reports its end only after a read was tried.
    EXPECT_EQ(0u, flat.Read(&b, 1));
    EXPECT_TRUE(flat.IsEOF());
    flat.Close();
    EXPECT_TRUE(flat.IsEOF());
    EXPECT_EQ(0, flat.GetSize());
}

TEST_F(TFlatFileMapTest, EntriesOutsideTheirContainerAreNotRead) {
    qztest::TempDir logDir("qzflatlog");
    SetLogDirectory(logDir.Path().c_str());
    // Where the data of five.bin ends, used to place an entry well beyond it.
    const std::int64_t size = static_cast<std::int64_t>(m_five.offset + 5);
    // Every value must be refused, but not every refusal is logged. A wrong offset or length in a
    // container that is open writes a line, such as 1 << 20 bytes asked of this small pack; a
    // container index that isn't open, or a value that names a disk file, is turned down silently.
    struct Case {
        TFileMapValue value;
        bool logged;
    } cases[] = {
        {TFileMapValue::ContainerEntry(m_five.container, m_five.offset, 1 << 20), true},
        {TFileMapValue::ContainerEntry(m_five.container, -1, 2), true},
        {TFileMapValue::ContainerEntry(m_five.container, size + 100, 0), true},
        {TFileMapValue::ContainerEntry(m_five.container, m_five.offset, -1), true},
        {TFileMapValue::ContainerEntry(GetAssetPackCount() + 5, 0, 1), false},
        {TFileMapValue::ContainerEntry(-1, 0, 1), false},
        {TFileMapValue::Disk("flat.qzp"), false},
    };
    TFlatFileMap flat;
    for (const Case& c : cases) {
        EXPECT_FALSE(flat.Open(c.value, FileModeRead)) << c.value.Describe().CStr();
        const std::string log = qztest::ReadFile(logDir.File("logfile.txt"));
        // The log keeps the lines of earlier cases, so the search includes this entry's own
        // description.
        const std::string line = std::string("error reading ") + c.value.Describe().CStr() + " from flat file";
        EXPECT_EQ(c.logged, log.find(line) != std::string::npos) << line;
    }
    SetLogDirectory(nullptr);
}

} // namespace
