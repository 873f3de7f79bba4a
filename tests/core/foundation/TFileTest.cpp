// The file API over each kind of open file: disk, memory block, "buffer:".
#include "core/foundation/TFile.h"
#include "core/foundation/TMemoryFile.h"
#include "core/foundation/TStringFileData.h"
#include "core/foundation/file_map.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace OC50;
namespace fs = std::filesystem;

namespace {

class TFileTest : public testing::Test {
protected:
    // Points "user:" at a folder below m_root. As a member, m_root is made before SetUp runs and
    // goes only after TearDown.
    void SetUp() override {
        SetUserDataFolder(TString((m_root.Path() + "/user").c_str()));
        fs::create_directories(m_root.Path() + "/user");
    }
    // The user folder is set outside the fixture, so it is cleared here and doesn't carry over
    // into the next test.
    void TearDown() override {
        ShutdownFileSystem();
        SetUserDataFolder(TString());
    }
    std::string Root() const { return m_root.Path(); }

    qztest::TempDir m_root{"qzfile"};
};

TEST_F(TFileTest, BufferFileStartsEmptyAndReportsEndOnlyAfterAShortRead) {
    TFile* f = FileOpen("buffer:", FileModeRead);
    ASSERT_NE(nullptr, f);
    // Position and size are both 0, yet this is no end: the flag waits for a read that gets less
    // than it asked for.
    EXPECT_EQ(0, FileEof(f));
    EXPECT_EQ(0, f->GetSize());
    EXPECT_EQ(nullptr, f->GetBuffer());
    EXPECT_EQ(10u, FileWrite(f, "0123456789", 10));
    EXPECT_EQ(0, FileEof(f));
    // The write left the position behind the last byte; without this seek the read would find
    // nothing.
    FileSeek(f, 0, FileSeekStart);
    char out[20] = {};
    // Asks for 20 bytes where 10 are left: the short count is what sets the end flag checked next.
    EXPECT_EQ(10u, FileRead(f, out, 20));
    EXPECT_EQ(1, FileEof(f));
    EXPECT_EQ(0, std::memcmp(out, "0123456789", 10));
    EXPECT_EQ(0, std::memcmp(f->GetBuffer(), "0123456789", 10));
    // Unget steps back one byte and clears the flag.
    FileUnget(f);
    EXPECT_EQ(0, FileEof(f));
    EXPECT_EQ('9', FileGetc(f));
    EXPECT_EQ(-1, FileGetc(f));
    FileClose(f);
}

TEST_F(TFileTest, BufferFileGrowsAndOverwritesInPlace) {
    TStringFileData data;
    // A buffer has no entry behind it, so an empty map value is enough to open one.
    ASSERT_TRUE(data.Open(TFileMapValue(), FileModeWrite));
    // Capacity expected after each write. The sizes run 1, 3, 13, 14: the first three writes
    // outgrow what is there, while the last still fits into 28 and leaves the capacity as it is.
    struct Step {
        const char* bytes;
        std::uint32_t capacity;
    } steps[] = {{"a", 2}, {"bc", 4}, {"defghijklm", 28}, {"n", 28}};
    for (const Step& s : steps) {
        ASSERT_EQ(std::strlen(s.bytes), data.Write(s.bytes, static_cast<unsigned>(std::strlen(s.bytes))));
        EXPECT_EQ(s.capacity, data.GetCapacity()) << s.bytes;
    }
    data.Seek(1, FileSeekStart);
    data.Write("XY", 2);
    // The two bytes replace "bc" at positions 1 and 2, so the size stays 1 + 2 + 10 + 1 = 14.
    EXPECT_EQ(14, data.GetSize());
    EXPECT_EQ(0, std::memcmp(data.GetBuffer(), "aXYdefghijklmn", 14));
    data.Close();
    EXPECT_TRUE(data.IsEOF());
    EXPECT_EQ(nullptr, data.GetBuffer());
}

TEST_F(TFileTest, MemoryFileClampsSeeksAndAnswersEveryByte) {
    // Static, so the bytes outlive the test body and are still there when TearDown runs.
    static const unsigned char bytes[] = {0x00, 0x41, 0x7F, 0x80, 0xFF};
    RegisterMemoryFile(TString("mem/five.bin"), bytes, 5);
    // The name differs from the registered one in case only, and must still find the block.
    TFile* f = FileOpen("Mem/Five.BIN", FileModeRead);
    ASSERT_NE(nullptr, f);
    // 0x80 and 0xFF must come back as 128 and 255: a signed byte would turn 0xFF into -1, the
    // answer that means the end.
    for (int expected : {0x00, 0x41, 0x7F, 0x80, 0xFF})
        EXPECT_EQ(expected, FileGetc(f));
    EXPECT_EQ(-1, FileGetc(f));
    EXPECT_EQ(1, FileEof(f));
    FileUnget(f);
    EXPECT_EQ(4, FileTell(f));
    EXPECT_EQ(0xFF, FileGetc(f));

    // The seeks run in turn on one handle, so each starts where the last one ended. A target
    // outside 0 to 5 lands on 5, even one before the start: from 1, a step of -3 gives -2 and so
    // 5. The unknown origin 7 also ends at 5. The last offset would be 2 if cut to 32 bits; 5
    // shows that it is taken whole.
    struct Case {
        long offset;
        int origin;
        long expected;
    } seeks[] = {
        {100, FileSeekStart, 5}, {-1, FileSeekStart, 5}, {2, FileSeekStart, 2}, {-1, FileSeekCurrent, 1},
        {-3, FileSeekCurrent, 5}, {-2, FileSeekEnd, 3}, {1, FileSeekEnd, 5}, {0, 7, 5},
        {0x100000002L, FileSeekStart, 5},
    };
    for (const Case& c : seeks) {
        FileSeek(f, c.offset, c.origin);
        EXPECT_EQ(c.expected, FileTell(f)) << c.offset << " from " << c.origin;
    }
    // The block can only be read: a write takes no bytes, and the modes that write don't open it
    // at all.
    EXPECT_EQ(0u, FileWrite(f, "x", 1));
    FileClose(f);

    for (int mode : {FileModeWrite, FileModeAppend, FileModeUpdate})
        EXPECT_EQ(nullptr, FileOpen("mem/five.bin", mode)) << mode;
}

TEST_F(TFileTest, ClosedHandleAnswersItsDefaults) {
    // Never opened, so each call has to answer without a file behind it: -1 for a position or a
    // byte, 0 for sizes and counts, 1 for end and error.
    TFile closed;
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_EQ(-1, FileTell(&closed));
    EXPECT_EQ(1, FileEof(&closed));
    EXPECT_EQ(1, FileError(&closed));
    EXPECT_EQ(-1, FileGetc(&closed));
    EXPECT_EQ(0, closed.GetSize());
    char b[4];
    EXPECT_EQ(0u, FileRead(&closed, b, 4));
    EXPECT_EQ(0u, FileWrite(&closed, b, 4));
    EXPECT_EQ(nullptr, closed.GetBuffer());
    // These calls return nothing to check; the test only needs them to come back.
    FileSeek(&closed, 3, FileSeekStart);
    FileUnget(&closed);
    FileClose(nullptr);
    EXPECT_EQ(nullptr, FileOpen(static_cast<const char*>(nullptr), FileModeRead));
    EXPECT_EQ(0, FileExists(static_cast<const char*>(nullptr)));
}

TEST_F(TFileTest, DiskFileUndoesOnlyOneByte) {
    ASSERT_TRUE(qztest::WriteFile(Root() + "/user/abc.txt", "abc"));
    TFile* f = FileOpen("user:abc.txt", FileModeRead);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(3, f->GetSize());
    EXPECT_EQ('a', FileGetc(f));
    EXPECT_EQ('b', FileGetc(f));
    FileUnget(f);
    // The second undo has no effect: from position 2 the handle goes back to 1, not 0, so 'b' is
    // read again and not 'a'.
    FileUnget(f);
    EXPECT_EQ('b', FileGetc(f));
    EXPECT_EQ('c', FileGetc(f));
    EXPECT_EQ(-1, FileGetc(f));
    EXPECT_EQ(1, FileEof(f));
    // Reaching the end sets the end flag but is no error.
    EXPECT_EQ(0, FileError(f));
    FileClose(f);
}

TEST_F(TFileTest, WritingCreatesTheMissingFolders) {
    // SetUp made only the user folder; opening for writing has to create both outer and inner.
    TFile* f = FileOpen("user:outer/inner/data.txt", FileModeWrite);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(5u, FileWrite(f, "hello", 5));
    FileClose(f);
    EXPECT_EQ("hello", qztest::ReadFile(Root() + "/user/outer/inner/data.txt"));

    f = FileOpen("user:outer/inner/data.txt", FileModeAppend);
    ASSERT_NE(nullptr, f);
    FileWrite(f, "!", 1);
    FileClose(f);
    // Update keeps the content and starts at the front, so "J" replaces only the 'h' of "hello!".
    f = FileOpen("user:outer/inner/data.txt", FileModeUpdate);
    ASSERT_NE(nullptr, f);
    FileWrite(f, "J", 1);
    FileClose(f);
    EXPECT_EQ("Jello!", qztest::ReadFile(Root() + "/user/outer/inner/data.txt"));

    // Update needs the file to exist.
    EXPECT_EQ(nullptr, FileOpen("user:outer/none.txt", FileModeUpdate));
    // A raw path names only a file that can already be read.
    EXPECT_EQ(nullptr, FileOpen(("::" + Root() + "/raw/deep/r.txt").c_str(), FileModeWrite));
    // The refused open must not leave folders behind either.
    EXPECT_FALSE(fs::exists(Root() + "/raw"));
}

TEST_F(TFileTest, FoldersAreNotFiles) {
    fs::create_directories(Root() + "/user/dir");
    EXPECT_EQ(nullptr, FileOpen("user:dir", FileModeRead));
    EXPECT_EQ(nullptr, FileOpen(("::" + Root() + "/user/dir").c_str(), FileModeRead));
}

TEST_F(TFileTest, HandleReopensOnAnotherKind) {
    TFile f;
    ASSERT_TRUE(f.Open(TString("buffer:"), FileModeRead));
    f.Write("abc", 3);
    ASSERT_TRUE(qztest::WriteFile(Root() + "/user/d.txt", "disk"));
    // Opened again without a Close between: the disk file takes the buffer's place, so there is no
    // memory block to hand out any more.
    ASSERT_TRUE(f.Open(TString("user:d.txt"), FileModeRead));
    EXPECT_EQ(nullptr, f.GetBuffer());
    EXPECT_EQ(4, f.GetSize());
    EXPECT_FALSE(f.Open(TString("user:missing.txt"), FileModeRead));
    // A failed open doesn't fall back to the file that was open before; the handle ends up closed.
    EXPECT_FALSE(f.IsOpen());
}

} // namespace
