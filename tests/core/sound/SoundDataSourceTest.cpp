// Which source a name becomes, and how sources answer reads: at, across and past the end, at
// positions inside a frame, and for two readers taking turns on one source.
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TSoundDataSourceBuilder.h"
#include "SoundTestSupport.h"

#include <memory>

using namespace OC50;
using qztest::AllKinds;
using qztest::ReadWhole;

namespace {

using SoundDataSourceTest = qztest::SoundAssetsTest;

enum class Kind { None, Ogg, Mem };

Kind KindOf(const std::shared_ptr<TSoundDataSource>& source) {
    if (!source)
        return Kind::None;
    if (std::dynamic_pointer_cast<TMemDataSource>(source))
        return Kind::Mem;
    return std::dynamic_pointer_cast<TOggDataSource>(source) ? Kind::Ogg : Kind::None;
}

TEST_F(SoundDataSourceTest, NamesBecomeTheSourceTheirLengthAndSettingAsk) {
    AddAsset("sound/alias.wav.ogg", qztest::ReadFile(qztest::ToneFile("tone_m22_199.ogg")));
    struct Row {
        const char* name;
        bool stream;
        bool keepUncompressed;
        Kind expected;
        std::uint64_t length;
    };
    const Row table[] = {
        {"sound/tone_m22_199.ogg", false, false, Kind::Mem, 43880 * 2},  // 1.99 s: decoded once
        {"sound/tone_m22_200.ogg", false, false, Kind::Ogg, 44100 * 2},  // 2.0 s: stays compressed
        {"sound/tone_s44_200.ogg", false, false, Kind::Ogg, 88200 * 4},
        {"sound/tone_s44_199.ogg", false, false, Kind::Mem, 87759 * 4},
        {"sound/tone_m22_200.ogg", false, true, Kind::Mem, 44100 * 2},   // unless asked to decode
        {"sound/tone_m22_199.ogg", true, false, Kind::Ogg, 43880 * 2},   // streamed is never decoded
        {"sound/tone_m22_200", false, false, Kind::Ogg, 44100 * 2},      // ".ogg" completed
        {"SOUND/Tone_M22_199.ogg", false, false, Kind::Mem, 43880 * 2},  // names ignore case
        {"sound/alias.wav", false, false, Kind::Mem, 43880 * 2},        // no builder: name + ".ogg"
        {"packed/tone_s44_half", true, false, Kind::Ogg, 262144},         // from a container
        {"sound/missing.ogg", false, false, Kind::None, 0},
        {"sound/missing", false, false, Kind::None, 0},
        {"sound/missing.wav", false, false, Kind::None, 0},
        {"sound/bell.oga", false, false, Kind::None, 0},  // no builder, and no "bell.oga.ogg"
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        TSettings::SetSetting("keepogguncompressed", row.keepUncompressed ? "1" : "0");
        std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(row.name, row.stream);
        EXPECT_EQ(row.expected, KindOf(source));
        if (source) {
            EXPECT_EQ(row.length, source->GetLength());
        }
    }
    // A missing file is the caller's to report.
    EXPECT_EQ(std::string::npos, Log().find("OGG file"));
}

TEST_F(SoundDataSourceTest, FindSoundFileCompletesTheExtension) {
    AddAsset("sound/both", "a file of that very name");
    EXPECT_EQ("sound/tone_m22_199.ogg", std::string(FindSoundFile("sound/tone_m22_199").CStr()));
    EXPECT_EQ("sound/tone_m22_199.ogg", std::string(FindSoundFile("sound/tone_m22_199.ogg").CStr()));
    EXPECT_EQ("sound/both", std::string(FindSoundFile("sound/both").CStr()));
    EXPECT_EQ("", std::string(FindSoundFile("sound/missing").CStr()));
    EXPECT_EQ("", std::string(FindSoundFile("sound/bell").CStr()));
}

// A builder that records what it is asked.
struct RecordingBuilder : TSoundDataSourceBuilder {
    std::shared_ptr<TSoundDataSource> Create(TString fileName, bool stream) override {
        asked.push_back(std::string(fileName.CStr()) + (stream ? " stream" : ""));
        return nullptr;
    }
    std::vector<std::string> asked;
};

TEST_F(SoundDataSourceTest, ABuilderServesItsExtensionAndALaterOneReplacesIt) {
    RecordingBuilder first, second;
    RegisterSoundDataSourceBuilder("tst", &first);
    RegisterSoundDataSourceBuilder("tst", &second);
    AddAsset("sound/voice.tst", "x");
    // Its own extension goes to the builder whether or not the file exists.
    CreateSoundDataSource("sound/nothing.tst", true);
    // No extension: the builder of the first registered extension under which the file exists.
    CreateSoundDataSource("sound/voice", false);
    EXPECT_TRUE(first.asked.empty());
    EXPECT_EQ((std::vector<std::string>{"sound/nothing.tst stream", "sound/voice"}), second.asked);
    EXPECT_EQ("sound/voice.tst", std::string(FindSoundFile("sound/voice").CStr()));
    RegisterSoundDataSourceBuilder("tst", nullptr);
}

TEST_F(SoundDataSourceTest, ReadsAtAcrossAndPastTheEnd) {
    for (const char* name : {"sound/tone_m22_199.ogg", "sound/tone_s44_half.ogg"}) {
        const std::vector<std::uint8_t> reference = ReadWhole(*AllKinds(name)[0]);
        const auto length = static_cast<std::uint32_t>(reference.size());
        int kind = 0;
        for (const auto& source : AllKinds(name)) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(kind++));
            std::vector<std::uint8_t> buffer(8192, 0xAB);
            struct Row {
                std::uint32_t position;
                std::uint32_t size;
                std::uint32_t expected;
            };
            const Row rows[] = {
                {length, 100, 0},                  // at the end
                {length - 100, 1000, 100},         // across it: the rest
                {length + 4096, 100, 0},           // past it
                {0xFFFFFFFFu, 100, 0},
                {0, 0, 0},
                {length - 4, 4, 4},
                {3, 1001, 1001},                   // inside a frame
                {1, 8192, 8192},
                {length / 2, 4096, 4096},
            };
            for (const Row& row : rows) {
                SCOPED_TRACE(row.position);
                const std::uint32_t got = source->Read(buffer.data(), row.position, row.size);
                ASSERT_EQ(row.expected, got);
                EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, reference.begin() + row.position));
            }
            // After all that, reading from the start still gives the sound.
            EXPECT_EQ(reference, ReadWhole(*source, 65536));
        }
    }
}

TEST_F(SoundDataSourceTest, TwoReadersTakingTurnsEachGetTheirOwnBytes) {
    for (const char* name : {"sound/tone_m44_200.ogg", "sound/tone_s44_200.ogg"}) {
        const std::vector<std::uint8_t> reference = ReadWhole(*AllKinds(name)[0]);
        for (const auto& source : AllKinds(name)) {
            SCOPED_TRACE(name);
            // The second reader starts later and reads in other steps, as two instances would.
            std::uint32_t a = 0, b = static_cast<std::uint32_t>(reference.size() / 3) & ~3u;
            std::vector<std::uint8_t> bufferA(4096), bufferB(6000);
            bool moreA = true, moreB = true;
            while (moreA || moreB) {
                if (moreA) {
                    const std::uint32_t got = source->Read(bufferA.data(), a, 4096);
                    ASSERT_TRUE(std::equal(bufferA.begin(), bufferA.begin() + got, reference.begin() + a));
                    a += got;
                    moreA = got == 4096;
                }
                if (moreB) {
                    const std::uint32_t got = source->Read(bufferB.data(), b, 6000);
                    ASSERT_TRUE(std::equal(bufferB.begin(), bufferB.begin() + got, reference.begin() + b));
                    b += got;
                    moreB = got == 6000;
                }
            }
            EXPECT_EQ(reference.size(), a);
            EXPECT_EQ(reference.size(), b);
        }
    }
}

} // namespace
