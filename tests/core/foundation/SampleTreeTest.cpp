// A whole asset tree: loose files, overlapping containers, a damaged container, a manifest that
// hides a folder and a compressed settings document. Every name must resolve to the file that
// wins, and reading through a container must give the stored bytes exactly.
#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"

#include "support/EngineText.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace OC50;
using qztest::ReadAll;
namespace fs = std::filesystem;

namespace {

using Kind = TFileMapValue::Kind;

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

class SampleTreeTest : public testing::Test {
protected:
    void SetUp() override {
        m_oldCwd = fs::current_path();
        fs::current_path(m_root.Path());
        SetLogDirectory(m_root.File("log").c_str());

        Write("assets/scripts/main.lua", "loose main");
        Write("assets/fx/a.lua", "loose a");
        Write("assets/tools/debug.lua", "debug");
        Write("assets/fx/sub.qzp", Container({{"fx/deep.lua", "never read"}}));
        Write("assets/upper.QZP", Container({{"upper/x.lua", "never read"}}));
        std::string settings;
        ASSERT_TRUE(TAssetPackWriter::CompressXml(
            "<settings>\r\n  <gamename>Orchard</gamename>\r\n  <kestrel>1</kestrel>\r\n</settings>\r\n", &settings));
        Write("assets/settings.xml", settings);

        Write("assets/a.qzp", Container({{"fx/a.lua", "packed a (a)"},
                                         {"data/shared.txt", "from a"},
                                         {"data/only_a.bin", AllBytes()},
                                         {"Data/Mixed.TXT", "mixed case"},
                                         {"tools/packed.lua", "packed tool"}}));
        Write("assets/a.qzp.bak", Container({{"data/bak.txt", "spare copy"}}));
        std::string strings;
        ASSERT_TRUE(TAssetPackWriter::CompressXml("<strings><s id=\"hi\">Hello</s></strings>", &strings));
        Write("assets/b.qzp", Container({{"fx/a.lua", "packed a (b)"},
                                         {"data/shared.txt", "from b"},
                                         {"strings.xml", strings}}));
        // Sorted last, so it would win everything it holds; its directory lies, so it holds nothing.
        std::string lying = Container({{"data/shared.txt", "from c"}, {"data/c.txt", "c"}});
        lying[8 + 1 + 15 + 4 + 3] = 0x7F; // the first entry's length becomes huge
        Write("assets/c.qzp", lying);

        Write("final.txt", "tools\n");
        ParseManifest("-*");
        ShutdownFileSystem();
        InitFileSystem();
    }

    void TearDown() override {
        ShutdownFileSystem();
        ParseManifest("-*");
        SetLogDirectory(nullptr);
        fs::current_path(m_oldCwd);
    }

    static std::string Container(const std::vector<std::pair<std::string, std::string>>& entries) {
        TAssetPackWriter writer;
        for (const auto& [name, bytes] : entries)
            EXPECT_TRUE(writer.AddEntry(name, bytes));
        std::string out;
        EXPECT_TRUE(writer.Build(&out));
        return out;
    }

    void Write(const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(qztest::WriteFile(m_root.File(relative), bytes));
    }

    qztest::TempDir m_root{"qzsample"};
    fs::path m_oldCwd;
};

} // namespace

TEST_F(SampleTreeTest, EveryNameResolvesToItsWinner) {
    struct Row {
        const char* name;
        Kind kind;
        std::string bytes;
    };
    const std::vector<Row> table = {
        {"scripts/main.lua", Kind::Disk, "loose main"},
        {"fx/a.lua", Kind::Disk, "loose a"},               // a loose file beats every container
        {"FX\\A.LUA", Kind::Disk, "loose a"},
        {"assets/fx/a.lua", Kind::Disk, "loose a"},
        {"data/shared.txt", Kind::Container, "from b"},    // the later container wins
        {"data/only_a.bin", Kind::Container, AllBytes()},
        {"data/mixed.txt", Kind::Container, "mixed case"}, // stored names are matched without case
        {"data/bak.txt", Kind::Container, "spare copy"},   // a name containing ".qzp" is a container
        {"tools/debug.lua", Kind::None, "<no file>"},      // hidden by the manifest
        {"tools/packed.lua", Kind::Container, "packed tool"}, // a container entry stays reachable
        {"upper.qzp", Kind::Disk, ""},                     // ".QZP" is not a container...
        {"upper/x.lua", Kind::None, "<no file>"},
        {"fx/sub.qzp", Kind::Disk, ""},                    // ...nor is one outside the root
        {"fx/deep.lua", Kind::None, "<no file>"},
        {"data/c.txt", Kind::None, "<no file>"},           // the lying container adds nothing
        {"missing.txt", Kind::None, "<no file>"},
    };
    for (const Row& row : table) {
        const TFileMapValue value = ResolveFilePath(row.name, true);
        EXPECT_EQ(value.kind, row.kind) << row.name;
        if (row.kind == Kind::Disk && row.bytes.empty())
            continue; // a container file read as a plain file: its bytes are the container's
        EXPECT_EQ(ReadAll(row.name), row.bytes) << row.name;
    }
}

TEST_F(SampleTreeTest, ContainerEntriesReadLikeFiles) {
    TFile* file = FileOpen("data/only_a.bin", FileModeRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSize(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(FileGetc(file), i);
    EXPECT_EQ(FileGetc(file), -1);
    EXPECT_EQ(FileEof(file), 1);
    FileSeek(file, -2, FileSeekEnd);
    EXPECT_EQ(FileGetc(file), 254);
    FileClose(file);

    // Container entries open in a write mode, but nothing reaches the container.
    TFile* writable = FileOpen("data/shared.txt", FileModeWrite);
    ASSERT_NE(writable, nullptr);
    EXPECT_EQ(FileWrite(writable, "x", 1), 0u);
    FileClose(writable);
    EXPECT_EQ(ReadAll("data/shared.txt"), "from b");

    EXPECT_TRUE(FileExists("tools/packed.lua"));
    EXPECT_FALSE(FileExists("tools/debug.lua"));
}

TEST_F(SampleTreeTest, DocumentsLoadFromLooseAndPackedCompressedFiles) {
    TXmlDocument settings;
    ASSERT_TRUE(settings.LoadFile("settings.xml"));
    EXPECT_STREQ(settings.RootElement()->FirstChildElement("gamename")->GetText(), "Orchard");
    EXPECT_STREQ(settings.RootElement()->FirstChildElement("kestrel")->GetText(), "1");

    TXmlDocument strings;
    ASSERT_TRUE(strings.LoadFile("strings.xml"));
    EXPECT_EQ(ResolveFilePath("strings.xml", true).kind, Kind::Container);
    EXPECT_STREQ(strings.RootElement()->FirstChildElement("s")->GetText(), "Hello");
}

TEST_F(SampleTreeTest, TheLyingContainerIsLogged) {
    const std::string log = qztest::ReadFile(m_root.File("log/logfile.txt"));
    EXPECT_NE(log.find("ERROR: Damaged flat file ::assets/c.qzp: entry data/shared.txt lies outside the file"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("a.qzp"), std::string::npos) << log;
}
