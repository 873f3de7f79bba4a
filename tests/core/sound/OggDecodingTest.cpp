// The generated tones decode to their exact lengths and close to the sine they were made from;
// the three ways of holding a sound (streamed, compressed in memory, decoded in memory) give the
// same bytes, for our files, for files inside a container and for a file of another encoder.
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TSoundDataSourceBuilder.h"
#include "SoundTestSupport.h"

#include <cmath>
#include <memory>

using namespace OC50;
using qztest::ReadWhole;

namespace {

using OggDecodingTest = qztest::SoundAssetsTest;

// The recipe of tools/soundgen/tones.txt: channel c sounds 440 x (c + 2) / 2 Hz at half scale.
struct Tone {
    const char* name;
    int rate;
    int channels;
    std::uint32_t frames;
};
const Tone kTones[] = {
    {"tone_m22_199", 22050, 1, 43880}, {"tone_m22_200", 22050, 1, 44100}, {"tone_m44_199", 44100, 1, 87759},
    {"tone_m44_200", 44100, 1, 88200}, {"tone_s22_199", 22050, 2, 43880}, {"tone_s22_200", 22050, 2, 44100},
    {"tone_s44_199", 44100, 2, 87759}, {"tone_s44_200", 44100, 2, 88200}, {"tone_s44_half", 44100, 2, 65536},
    {"tone_m8", 8000, 1, 4000},        {"tone_s96", 96000, 2, 48000},
};

TEST_F(OggDecodingTest, TonesDecodeToTheirExactLengthAndCloseToTheirSine) {
    for (const Tone& tone : kTones) {
        SCOPED_TRACE(tone.name);
        std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(TString("sound/") + tone.name, true);
        ASSERT_TRUE(source);
        EXPECT_EQ(tone.rate, source->GetSampleRate());
        EXPECT_EQ(tone.channels, source->GetChannels());
        const std::uint64_t bytes = std::uint64_t{tone.frames} * tone.channels * 2;
        EXPECT_EQ(bytes, source->GetLength());
        EXPECT_DOUBLE_EQ(static_cast<double>(tone.frames) / tone.rate, source->GetDuration());

        const std::vector<std::uint8_t> pcm = ReadWhole(*source, 10000);
        ASSERT_EQ(bytes, pcm.size());
        // Lossy coding: away from the abrupt start and end, within 3 % of full scale.
        double worst = 0.0;
        for (std::uint32_t f = tone.frames / 10; f < tone.frames - tone.frames / 10; ++f)
            for (int c = 0; c < tone.channels; ++c) {
                const std::size_t at = (std::size_t{f} * tone.channels + c) * 2;
                const auto sample = static_cast<std::int16_t>(pcm[at] | (pcm[at + 1] << 8));
                const double expected = 0.5 * std::sin(2.0 * M_PI * 440.0 * (c + 2) / 2.0 * f / tone.rate);
                worst = std::max(worst, std::fabs(sample / 32768.0 - expected));
            }
        EXPECT_LT(worst, 0.03);
    }
    // Exactly one spooler half.
    EXPECT_EQ(262144u, CreateSoundDataSource("sound/tone_s44_half.ogg", true)->GetLength());
}

TEST_F(OggDecodingTest, StreamedCompressedAndDecodedSourcesGiveTheSameBytes) {
    const char* names[] = {"sound/tone_m22_199.ogg", "sound/tone_s44_200.ogg", "sound/tone_s44_half.ogg",
                           "sound/click_m22.ogg",    "sound/buttonclick.ogg",  "sound/tone_s96.ogg",
                           "sound/bell.oga",         "packed/tone_s44_half.ogg", "packed/bell.oga"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto kinds = qztest::AllKinds(name);
        TSoundDataSource& streamed = *kinds[0];
        TSoundDataSource& decoded = *kinds[2];
        ASSERT_TRUE(dynamic_cast<TMemDataSource*>(&decoded));

        const std::vector<std::uint8_t> reference = ReadWhole(streamed);
        ASSERT_FALSE(reference.empty());
        EXPECT_EQ(streamed.GetLength(), reference.size());
        // Steps that fall inside frames and across pages.
        EXPECT_EQ(reference, ReadWhole(*kinds[1], 7777));
        EXPECT_EQ(reference, ReadWhole(decoded, 4093));
        EXPECT_EQ(reference.size(), decoded.GetLength());
        EXPECT_EQ(streamed.GetSampleRate(), decoded.GetSampleRate());
        EXPECT_EQ(streamed.GetChannels(), decoded.GetChannels());
        EXPECT_EQ(streamed.GetDuration(), decoded.GetDuration());
    }
}

TEST_F(OggDecodingTest, TheBellOfAnotherEncoderIsStereo) {
    TOggDataSourceBuilder builder;
    std::shared_ptr<TSoundDataSource> bell = builder.Create("sound/bell.oga", false);
    ASSERT_TRUE(bell);
    EXPECT_EQ(2, bell->GetChannels());
    EXPECT_GT(bell->GetSampleRate(), 0);
    EXPECT_EQ(bell->GetLength(), ReadWhole(*bell).size());
}

} // namespace
