// Damaged, lying and unusual files: each either opens and reads no more than it really holds,
// or fails with the log line, in every way of holding a sound; nothing crashes.
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TSoundDataSourceBuilder.h"
#include "SoundTestSupport.h"

#include <memory>

using namespace OC50;
using qztest::ReadWhole;

namespace {

using BadOggInputTest = qztest::SoundAssetsTest;

std::string ToneBytes(const char* name) { return qztest::ReadFile(qztest::ToneFile(name)); }

// A page of audio in the middle of the file, with its body bytes scrambled.
std::string ScrambleMiddlePage(bool fixChecksum) {
    std::string bytes = ToneBytes("tone_s44_200.ogg");
    const auto pages = qztest::OggPages(bytes);
    const qztest::OggPageSpan page = pages[pages.size() / 2];
    const std::size_t body = 27 + static_cast<std::uint8_t>(bytes[page.offset + 26]);
    for (std::size_t i = body; i < page.length; i += 3)
        bytes[page.offset + i] = static_cast<char>(bytes[page.offset + i] * 7 + 13);
    if (fixChecksum)
        qztest::FixPageChecksum(bytes, page);
    return bytes;
}

TEST_F(BadOggInputTest, EachFileOpensWithinItsBytesOrFailsWithALogLine) {
    constexpr std::uint64_t kHour = 44100ull * 3600;  // frames of an hour at 44.1 kHz
    std::string text;
    while (text.size() < 20000)
        text += "This is a text file, not a sound.\n";
    const std::string tone = ToneBytes("tone_s44_200.ogg");
    struct Row {
        const char* what;
        std::string bytes;
        bool opens;
        const char* logged;          // expected in the log when the file does not open
        std::uint64_t claimedFrames;  // 0: whatever the file says
    };
    const Row table[] = {
        {"empty file", "", false, "OGG file could not be opened", 0},
        {"text", text, false, "OGG file could not be opened", 0},
        {"cut inside the headers", tone.substr(0, 100), false, "OGG file could not be opened", 0},
        {"cut inside a page", tone.substr(0, tone.size() / 2 + 17), true, nullptr, 0},
        {"a page with a bad checksum", ScrambleMiddlePage(false), true, nullptr, 0},
        {"a page of garbage with a good checksum", ScrambleMiddlePage(true), true, nullptr, 0},
        {"headers and no audio", ToneBytes("empty_m22.ogg"), true, nullptr, 0},
        {"claims 20 minutes", qztest::ClaimLength(tone, kHour / 3), true, nullptr, kHour / 3},
        {"claims 3 hours", qztest::ClaimLength(tone, 3 * kHour), true, nullptr, 3 * kHour},
        {"claims 30 hours", qztest::ClaimLength(tone, 30 * kHour), false, "claims", 0},
        {"claims a negative length", qztest::ClaimLength(tone, 1ull << 63), true, nullptr, 0},
        {"6 channels", ToneBytes("tone_6ch.ogg"), false, "has 6 channels (mono and stereo only)", 0},
        {"8 kHz", ToneBytes("tone_m8.ogg"), true, nullptr, 4000},
        {"96 kHz", ToneBytes("tone_s96.ogg"), true, nullptr, 48000},
    };
    int index = 0;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        const std::string name = "bad/" + std::to_string(index++) + ".ogg";
        AddAsset(name, row.bytes);
        for (const bool keep : {false, true}) {
            TSettings::SetSetting("keepogguncompressed", keep ? "1" : "0");
            for (const bool stream : {true, false}) {
                SCOPED_TRACE(stream ? "streamed" : keep ? "into memory" : "compressed");
                const std::size_t logBefore = Log().size();
                auto source = CreateSoundDataSource(name.c_str(), stream);
                ASSERT_EQ(row.opens, source != nullptr);
                if (!source) {
                    EXPECT_NE(std::string::npos, Log().find(row.logged, logBefore));
                    continue;
                }
                const std::vector<std::uint8_t> pcm = ReadWhole(*source, 3000);
                const auto frameBytes = static_cast<std::uint64_t>(source->GetChannels()) * 2;
                EXPECT_EQ(0u, pcm.size() % frameBytes);
                EXPECT_LE(pcm.size(), source->GetLength());
                if (row.claimedFrames && std::dynamic_pointer_cast<TOggDataSource>(source)) {
                    EXPECT_EQ(row.claimedFrames * frameBytes, source->GetLength());
                }
                // Held in memory, a sound is only what really decoded, never the claim.
                if (std::dynamic_pointer_cast<TMemDataSource>(source)) {
                    EXPECT_EQ(pcm.size(), source->GetLength());
                }
            }
        }
    }
}

TEST_F(BadOggInputTest, AClaimTooLongToDecodeStaysCompressed) {
    // Three hours of 44.1 kHz stereo are over the in-memory limit; twenty minutes are not.
    AddAsset("long.ogg", qztest::ClaimLength(ToneBytes("tone_s44_200.ogg"), 44100ull * 3600 * 3));
    AddAsset("lying.ogg", qztest::ClaimLength(ToneBytes("tone_s44_200.ogg"), 44100ull * 1200));
    TSettings::SetSetting("keepogguncompressed", "1");
    auto longSource = CreateSoundDataSource("long.ogg", false);
    EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(longSource));
    EXPECT_NE(std::string::npos, Log().find("OGG file long.ogg is too long to decode into memory; it stays compressed"));
    auto lying = CreateSoundDataSource("lying.ogg", false);
    ASSERT_TRUE(std::dynamic_pointer_cast<TMemDataSource>(lying));
    // What decoded: without the true end position the last block is not trimmed.
    EXPECT_GE(lying->GetLength(), 88200u * 4);
    EXPECT_LT(lying->GetLength(), 90000u * 4);
    EXPECT_EQ(lying->GetLength(), ReadWhole(*lying).size());
}

TEST_F(BadOggInputTest, AFileTooLargeToHoldIsRefusedBeforeItIsRead) {
    std::string huge = ToneBytes("tone_m22_200.ogg");
    huge.resize(static_cast<std::size_t>(TOggDataSource::kMaxImageBytes) + 1, '\0');
    AddAsset("huge.ogg", huge);
    TOggDataSource compressed;
    EXPECT_FALSE(compressed.Open("huge.ogg", false));
    EXPECT_NE(std::string::npos, Log().find("too large to hold in memory"));
}

} // namespace
