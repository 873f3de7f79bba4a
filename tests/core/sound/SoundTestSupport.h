#pragma once
// A temporary asset tree holding the generated test tones (loose and inside a container), the
// sample tree's button click and Debian's "bell.oga", mounted as the engine's file system with
// the Ogg builder registered; and helpers that read whole sources and edit Ogg pages.

#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TOggDataSourceBuilder.h"
#include "core/sound/TSoundDataSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qztest {

// Installed by Debian's sound-theme-freedesktop: made by another encoder than ours.
inline const char* kBellPath = "/usr/share/sounds/freedesktop/stereo/bell.oga";

inline std::string ToneFile(const std::string& name) { return std::string(QZ_SOUND_TONES_DIR) + "/" + name; }

class SoundAssetsTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_oldCwd = fs::current_path();
        fs::create_directories(m_root.File("assets/sound"));
        for (const auto& entry : fs::directory_iterator(QZ_SOUND_TONES_DIR))
            fs::copy_file(entry.path(), m_root.File("assets/sound/" + entry.path().filename().string()));
        fs::copy_file(std::string(QZ_STAGE_ASSETS) + "/audio/sfx/buttonclick.ogg", m_root.File("assets/sound/buttonclick.ogg"));
        fs::copy_file(kBellPath, m_root.File("assets/sound/bell.oga"));
        // The engine reads containers the same way: a tone and the bell inside one.
        OC50::TAssetPackWriter pack;
        ASSERT_TRUE(pack.AddEntry("packed/tone_s44_half.ogg", ReadFile(ToneFile("tone_s44_half.ogg"))));
        ASSERT_TRUE(pack.AddEntry("packed/bell.oga", ReadFile(kBellPath)));
        ASSERT_TRUE(pack.WriteToFile(m_root.File("assets/packed.qzp")));
        fs::current_path(m_root.Path());
        OC50::SetLogDirectory(m_root.File("log").c_str());
        Remount();
        OC50::RegisterOggDataSourceBuilder();
    }

    void TearDown() override {
        OC50::ShutdownFileSystem();
        OC50::TSettings::Clear();
        OC50::SetLogDirectory(nullptr);
        std::filesystem::current_path(m_oldCwd);
    }

    // Adds a file below assets/ and scans the tree again.
    void AddAsset(const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(WriteFile(m_root.File("assets/" + relative), bytes));
        Remount();
    }

    std::string Log() const { return ReadFile(m_root.File("log/logfile.txt")); }

    static void Remount() {
        OC50::ShutdownFileSystem();
        OC50::InitFileSystem();
    }

    TempDir m_root{"qzsound"};

private:
    std::filesystem::path m_oldCwd;
};

// Every byte of a source, read in steps of `step` bytes from position 0.
inline std::vector<std::uint8_t> ReadWhole(OC50::TSoundDataSource& source, std::uint32_t step = 262144) {
    std::vector<std::uint8_t> out;
    for (;;) {
        const std::size_t at = out.size();
        out.resize(at + step);
        const std::uint32_t got = source.Read(out.data() + at, static_cast<std::uint32_t>(at), step);
        out.resize(at + got);
        if (got < step)
            return out;
    }
}

// Each way of holding one sound, opened afresh: streamed, compressed in memory, decoded.
inline std::vector<std::shared_ptr<OC50::TSoundDataSource>> AllKinds(const char* name) {
    auto streamed = std::make_shared<OC50::TOggDataSource>();
    auto compressed = std::make_shared<OC50::TOggDataSource>();
    auto toDecode = std::make_shared<OC50::TOggDataSource>();
    EXPECT_TRUE(streamed->Open(name, true));
    EXPECT_TRUE(compressed->Open(name, false));
    EXPECT_TRUE(toDecode->Open(name, false));
    return {streamed, compressed, std::make_shared<OC50::TMemDataSource>(toDecode)};
}

// The Ogg pages of a file: offset and total length of each.
struct OggPageSpan {
    std::size_t offset;
    std::size_t length;
};

inline std::vector<OggPageSpan> OggPages(const std::string& bytes) {
    std::vector<OggPageSpan> pages;
    std::size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const std::size_t segments = static_cast<std::uint8_t>(bytes[at + 26]);
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            body += static_cast<std::uint8_t>(bytes[at + 27 + i]);
        const std::size_t length = 27 + segments + body;
        pages.push_back({at, length});
        at += length;
    }
    return pages;
}

// Sets a page's checksum to match its bytes, so that libogg accepts an edited page.
inline void FixPageChecksum(std::string& bytes, const OggPageSpan& span) {
    auto* base = reinterpret_cast<unsigned char*>(bytes.data() + span.offset);
    const long headerLength = 27 + base[26];
    ogg_page page{base, headerLength, base + headerLength, static_cast<long>(span.length) - headerLength};
    ogg_page_checksum_set(&page);
}

// The file with its last page claiming `frames` as the stream's length (the first audio page
// must be another one: the stream's start is counted back from it).
inline std::string ClaimLength(std::string bytes, std::uint64_t frames) {
    const OggPageSpan last = OggPages(bytes).back();
    for (int i = 0; i < 8; ++i)
        bytes[last.offset + 6 + i] = static_cast<char>((frames >> (8 * i)) & 0xFF);
    FixPageChecksum(bytes, last);
    return bytes;
}

} // namespace qztest
