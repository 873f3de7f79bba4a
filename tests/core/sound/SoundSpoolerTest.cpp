// The streaming spooler driven by hand: the test services it as the sound thread would and pulls
// the manual device's mix, so every cursor position and every output sample is known.
#include "SoundTestSupport.h"

#include "core/foundation/TClock.h"
#include "core/foundation/log.h"
#include "core/sound/TSoundManagerData.h"
#include "core/sound/TSoundSpooler.h"
#include "platform/audio/manual/audio_manual.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace OC50;

namespace {

// Checks that a TSoundSpooler streams a source through its two buffer halves without losing a
// sample, ends when it should, and obeys volume, fades, pauses and stops. Known PCM goes in
// through GeneratedSource; Run and FramesUntilDone then repeat one cycle of applying the group
// volume, servicing and pulling device frames, and the tests compare what comes out. The fixture
// owns the sound manager, and its spoolers share one clock, so tests can set the time directly.
// Tests that need another back end, or none, must drop the fixture's manager before they make a
// spooler.
constexpr std::uint32_t kHalfFrames = TSoundSpooler::kHalfSize / 4;  // stereo 16-bit

// PCM made on the spot; it may claim more bytes than it delivers, like a source that reads short.
class GeneratedSource : public TSoundDataSource {
public:
    GeneratedSource(std::vector<std::int16_t> pcm, std::int32_t channels, std::int32_t rate,
                    std::uint64_t claimedBytes = std::numeric_limits<std::uint64_t>::max())
        : m_pcm(std::move(pcm)), m_channels(channels), m_rate(rate),
          m_length(claimedBytes == std::numeric_limits<std::uint64_t>::max() ? m_pcm.size() * 2 : claimedBytes) {}

    // Position and size are in bytes. A read across the end is cut short: with 12000 bytes held, a
    // request for 4000 at 11000 copies and returns 1000, and one at 12000 or beyond returns 0. The
    // source keeps no read position, so one object can serve several spoolers in turn.
    std::uint32_t Read(void* buffer, std::uint32_t position, std::uint32_t size) override {
        const std::uint64_t have = m_pcm.size() * 2;
        if (position >= have)
            return 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, have - position));
        std::memcpy(buffer, reinterpret_cast<const std::uint8_t*>(m_pcm.data()) + position, n);
        return n;
    }
    std::uint64_t GetLength() override { return m_length; }
    std::int32_t GetSampleRate() override { return m_rate; }
    std::int32_t GetChannels() override { return m_channels; }
    double GetDuration() override {
        // Follows the claimed length, not the delivered one. 44100 stereo frames are 176400 bytes,
        // and 176400 / (2 * 2 * 44100) gives 1 second. A zero channel count or rate yields 0
        // instead of a division by zero.
        return m_channels > 0 && m_rate > 0 ? static_cast<double>(m_length) / (2.0 * m_channels * m_rate) : 0.0;
    }

private:
    // Must stay declared before m_length, whose initializer reads its size; members are
    // initialized in declaration order.
    std::vector<std::int16_t> m_pcm;
    std::int32_t m_channels;
    std::int32_t m_rate;
    std::uint64_t m_length;
};

// Stereo frames whose samples all differ, so a misplaced byte shows.
std::vector<std::int16_t> Pattern(std::uint32_t frames) {
    std::vector<std::int16_t> pcm(frames * 2);
    // Steps of 7919 modulo 60000 give -30000, -22081 and so on, wrapping at the ninth sample to
    // -26648. As 7919 and 60000 share no factor, values repeat only after 60000 samples, and the
    // first zero is sample 30000. Shorter patterns therefore cannot be mistaken for silence.
    for (std::uint32_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>((i * 7919u) % 60000u - 30000);
    return pcm;
}

std::shared_ptr<TSoundDataSource> Stereo(std::uint32_t frames) {
    return std::make_shared<GeneratedSource>(Pattern(frames), 2, 44100);
}

class SpoolerTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before the manager is made, so that whatever it logs while opening the device can be
        // read back through Log.
        SetLogDirectory(m_dir.File("log").c_str());
        m_data = std::make_unique<TSoundManagerData>("manual");
        ASSERT_NE(nullptr, GetDirectSound());
        // The cast holds only because the manager was created with "manual". The pointer is
        // borrowed, so tests that reset m_data must not use m_device afterwards.
        m_device = static_cast<qzaudio::ManualDevice*>(GetDirectSound());
    }

    void TearDown() override {
        // The manager goes while the log directory is still set. Tests that have already reset it
        // are unaffected, since resetting an empty pointer does nothing.
        m_data.reset();
        SetLogDirectory(nullptr);
    }

    std::unique_ptr<TSoundSpooler> Make(std::shared_ptr<TSoundDataSource> source, bool loop) {
        auto spooler = std::make_unique<TSoundSpooler>(m_clock, std::move(source), nullptr, loop);
        return spooler;
    }

    // What the sound thread does every 30 ms, and 30 ms of device time (1323 frames) between.
    std::vector<std::int16_t> Run(TSoundSpooler& spooler, std::uint32_t frames) {
        std::vector<std::int16_t> out(frames * 2);
        // The last step is shortened so that exactly the requested frames are pulled: 2646 makes
        // two full steps, while 3000 makes two and one of 354. Nothing here looks at IsDone, so
        // silence after an end is collected too.
        for (std::uint32_t at = 0; at < frames; at += 1323) {
            spooler.SetGroupVolume(1.0f);
            spooler.Service(false);
            const std::uint32_t n = std::min(1323u, frames - at);
            m_device->Pull(out.data() + at * 2, n);
        }
        return out;
    }

    // Services and pulls until done; the frames pulled by then (or the limit).
    std::uint32_t FramesUntilDone(TSoundSpooler& spooler, std::vector<std::int16_t>& out, std::uint32_t limit) {
        std::uint32_t pulled = 0;
        while (pulled < limit) {
            spooler.SetGroupVolume(1.0f);
            spooler.Service(false);
            // Tested between service and pull, so the result counts only frames pulled before the
            // end was noticed. It is a multiple of 1323 and can pass the limit by up to 1322, so
            // callers check IsDone to tell an end from a timeout.
            if (spooler.IsDone())
                return pulled;
            out.resize((pulled + 1323) * 2);
            m_device->Pull(out.data() + pulled * 2, 1323);
            pulled += 1323;
        }
        return pulled;
    }

    std::string Log() const { return qztest::ReadFile(m_dir.File("log/logfile.txt")); }

    std::int32_t Volume(TSoundSpooler& spooler) {
        // Starts at 1 because the levels expected in these tests are 0 or below; a call that
        // leaves the value unwritten cannot then pass for a real one.
        std::int32_t volume = 1;
        EXPECT_EQ(qzaudio::kOk, spooler.GetBuffer()->GetVolume(&volume));
        return volume;
    }

    qztest::TempDir m_dir{"qzspool"};
    std::unique_ptr<TSoundManagerData> m_data;
    qzaudio::ManualDevice* m_device = nullptr;
    std::shared_ptr<TClock> m_clock = TClock::Create();
};

} // namespace

TEST_F(SpoolerTest, SoundsEndAboutOneHalfAfterTheirLastDataAndPlayExactly) {
    struct Case {
        std::uint32_t frames;
        std::uint32_t halvesOfData;
    };
    // Zero-length and one-frame sources, a short one, exactly one half, one frame more, two halves.
    const Case cases[] = {{0, 0},      {1, 1}, {1000, 1}, {kHalfFrames, 1}, {kHalfFrames + 1, 2},
                          {2 * kHalfFrames, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        auto source = Stereo(c.frames);
        const std::vector<std::int16_t> pcm = Pattern(c.frames);
        auto spooler = Make(source, false);
        ASSERT_NE(nullptr, spooler->GetBuffer());
        spooler->Play(true, 0.0f);
        std::vector<std::int16_t> out;
        // The limit lies well past the longest case, two halves plus one step, so a spooler that
        // never ends fails the test instead of hanging it.
        const std::uint32_t doneAt = FramesUntilDone(*spooler, out, 5 * kHalfFrames);
        EXPECT_TRUE(spooler->IsDone());
        // The end is seen at the first service after the cursor has entered the silent half.
        const std::uint32_t expected = c.halvesOfData * kHalfFrames;
        // The end is noticed only at a service, and these come 1323 frames apart, hence the window
        // of one step. Exactly one half of data must end after one half, while a single frame more
        // costs a whole second half.
        EXPECT_GE(doneAt, expected);
        EXPECT_LE(doneAt, expected + 1323);
        EXPECT_FALSE(spooler->IsPlaying());
        // Fatal on failure, because the comparison below would otherwise read beyond the pulled
        // samples.
        ASSERT_GE(out.size(), pcm.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin())) << "data played sample for sample";
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(pcm.size()), out.end(),
                                [](std::int16_t s) { return s == 0; }))
            << "then silence";
        EXPECT_NE(0, spooler->GetEndHalf()) << "the silent half is marked";
    }
}

TEST_F(SpoolerTest, SourcesThatReadShortEndWhereTheirDataEnds) {
    // Claims 10,000 frames, delivers 3,000: the short read is its end.
    auto source = std::make_shared<GeneratedSource>(Pattern(3000), 2, 44100, 40000);
    auto spooler = Make(source, false);
    spooler->Play(true, 0.0f);
    std::vector<std::int16_t> out;
    const std::uint32_t doneAt = FramesUntilDone(*spooler, out, 4 * kHalfFrames);
    EXPECT_TRUE(spooler->IsDone());
    // Room for one half of data only: the 3000 delivered frames decide the end, not the 10000
    // claimed.
    EXPECT_LE(doneAt, kHalfFrames + 1323);
    const std::vector<std::int16_t> pcm = Pattern(3000);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin()));
    // The left sample of frame 3000, the first one after the data.
    EXPECT_EQ(0, out[pcm.size()]);
}

TEST_F(SpoolerTest, LoopsPlayOnSeamlesslyUntilStopped) {
    auto spooler = Make(Stereo(1000), true);
    spooler->Play(true, 0.0f);
    const std::vector<std::int16_t> out = Run(*spooler, 4 * kHalfFrames);
    EXPECT_FALSE(spooler->IsDone());
    EXPECT_FALSE(spooler->IsExhausted());
    const std::vector<std::int16_t> pcm = Pattern(1000);
    // The source is shorter than a half, so it has to wrap inside each fill. Output sample 2000
    // must be pattern sample 0 again, with no gap at either the wrap or the border between halves.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(pcm[i % pcm.size()], out[i]) << i;
    // A loop has no end of its own; a stop without a fade finishes it at once, with no further
    // service.
    spooler->Stop(0.0f);
    EXPECT_TRUE(spooler->IsDone());
}

TEST_F(SpoolerTest, LoopsWithNothingToPlayStaySilentInsteadOfSpinning) {
    // A zero-length source, and one whose decoder fails at its very start.
    const std::shared_ptr<TSoundDataSource> sources[] = {
        Stereo(0), std::make_shared<GeneratedSource>(std::vector<std::int16_t>{}, 2, 44100, 4000)};
    for (const auto& source : sources) {
        auto spooler = Make(source, true);
        spooler->Play(true, 0.0f);
        const std::vector<std::int16_t> out = Run(*spooler, 3 * kHalfFrames);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
        spooler->Stop(0.0f);
        EXPECT_TRUE(spooler->IsDone());
    }
}

TEST_F(SpoolerTest, VolumeLawGivesHundredthsOfADecibel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float group, own;
        std::int32_t level;
    };
    // The two factors are multiplied first and the product is then limited to 0..1; the level is
    // product * 5000 - 5000. So 0.25 gives 1250 - 5000 = -3750, and 2.0 with 0.25 gives -2500,
    // which limiting the group volume first would turn into -3750. A product of zero or less, or
    // NaN, drops to -10000 instead of -5000.
    const Case cases[] = {
        {0.0f, 1.0f, -10000}, {0.25f, 1.0f, -3750}, {0.5f, 1.0f, -2500}, {1.0f, 1.0f, 0},
        {1.0f, 1.7f, 0},      {1.0f, -0.2f, -10000}, {0.001f, 1.0f, -4995}, {2.0f, 1.0f, 0},
        {2.0f, 0.25f, -2500},  {-1.0f, 1.0f, -10000}, {nan, 1.0f, -10000}, {1.0f, nan, -10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << " x " << c.own);
        auto spooler = Make(Stereo(100), false);
        spooler->SetVolume(c.own);
        // Comes after SetVolume because the level is read right after this call, which applies
        // both factors to the buffer.
        spooler->SetGroupVolume(c.group);
        EXPECT_EQ(c.level, Volume(*spooler));
    }
}

TEST_F(SpoolerTest, FadesRampTheVolumeAndEndInPauseOrStop) {
    // The fade's clock reads a time that stands still, so a loaded machine cannot move the ramp
    // between setting its time and reading the volume.
    TClock::SetTimeSource([]() -> uint32_t { return 100000; });
    struct RestoreTime {
        // A destructor puts the real time back even when a failed ASSERT leaves the test early;
        // otherwise later tests would run on frozen time.
        ~RestoreTime() { TClock::SetTimeSource(nullptr); }
    } restoreTime;
    auto spooler = Make(Stereo(10 * kHalfFrames), false);
    spooler->Play(true, 2.0f);
    EXPECT_EQ(-10000, Volume(*spooler)) << "a fade-in starts silent";
    // 1000 ms into a 2 second fade-in is a factor of 0.5, which the volume law turns into -2500.
    spooler->GetFade()->GetClock().SetTime(1000);
    spooler->SetGroupVolume(1.0f);
    EXPECT_EQ(-2500, Volume(*spooler));
    Run(*spooler, 2646);
    EXPECT_TRUE(spooler->IsPlaying());

    // A resume while a pause fade runs cancels it: full volume at the next application.
    spooler->Pause(true, 1.0f);
    spooler->GetFade()->GetClock().SetTime(500);
    spooler->SetGroupVolume(1.0f);
    // The pause fade replaces the unfinished fade-in and starts from full volume. Had the two been
    // multiplied, 0.5 * 0.5 would give -3750.
    EXPECT_EQ(-2500, Volume(*spooler));
    spooler->Pause(false, 0.0f);
    EXPECT_EQ(nullptr, spooler->GetFade());
    spooler->SetGroupVolume(1.0f);
    EXPECT_EQ(0, Volume(*spooler));
    EXPECT_TRUE(spooler->IsPlaying());

    // A pause fade that runs out pauses: buffer stopped, cursor kept, not done.
    spooler->Pause(true, 1.0f);
    // One millisecond past the fade's length. The fade takes effect in the SetGroupVolume call
    // that follows, not when its time is set.
    spooler->GetFade()->GetClock().SetTime(1001);
    spooler->SetGroupVolume(1.0f);
    EXPECT_FALSE(spooler->IsPlaying());
    EXPECT_FALSE(spooler->IsDone());
    // Starts nonzero so that the zero expected below must have been written by the buffer.
    std::uint32_t status = 1;
    ASSERT_EQ(qzaudio::kOk, spooler->GetBuffer()->GetStatus(&status));
    EXPECT_EQ(0u, status);
    std::uint32_t play = 0;
    ASSERT_EQ(qzaudio::kOk, spooler->GetBuffer()->GetCurrentPosition(&play, nullptr));
    EXPECT_GT(play, 0u);
}

TEST_F(SpoolerTest, StopWithAFadeRefillsHalfOneAndEndsWithTheFade) {
    auto spooler = Make(Stereo(10 * kHalfFrames), false);
    spooler->Play(true, 0.0f);
    // Half 1 playing, half 2 already filled behind it.
    std::vector<std::int16_t> out = Run(*spooler, 2646);
    EXPECT_EQ(2, spooler->GetLastFilledHalf());
    const std::vector<std::int16_t> pcm = Pattern(10 * kHalfFrames);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), pcm.begin()));

    spooler->Stop(1.0f);
    // The stop only requests a restart; the next Service refills half 1, starts the buffer again
    // and clears the flag.
    EXPECT_TRUE(spooler->IsStartPending());
    EXPECT_FALSE(spooler->IsDone());
    EXPECT_TRUE(spooler->Service(false));
    EXPECT_EQ(1, spooler->GetLastFilledHalf()) << "half 1 refilled whatever the cursors said";
    EXPECT_FALSE(spooler->IsStartPending());
    std::uint32_t status = 0;
    ASSERT_EQ(qzaudio::kOk, spooler->GetBuffer()->GetStatus(&status));
    EXPECT_TRUE(status & qzaudio::kStatusPlaying);

    // Time is not frozen in this test, which does no harm: the clock is already past the 1 second
    // fade, and running on cannot change the outcome.
    spooler->GetFade()->GetClock().SetTime(1001);
    spooler->SetGroupVolume(1.0f);
    EXPECT_TRUE(spooler->IsDone());
    EXPECT_FALSE(spooler->IsPlaying());
    ASSERT_EQ(qzaudio::kOk, spooler->GetBuffer()->GetStatus(&status));
    EXPECT_EQ(0u, status);
}

TEST_F(SpoolerTest, StopAndPauseBeforeTheFirstService) {
    auto neverPlayed = Make(Stereo(1000), false);
    neverPlayed->Stop(0.0f);
    EXPECT_TRUE(neverPlayed->IsDone());
    // A finished spooler reports false from Service, and so does the paused one below, so false
    // alone does not mean that the sound is over.
    EXPECT_FALSE(neverPlayed->Service(false));

    auto paused = Make(Stereo(1000), false);
    paused->Play(true, 0.0f);
    paused->Pause(true, 0.0f);
    EXPECT_FALSE(paused->IsPlaying());
    EXPECT_FALSE(paused->Service(false));
    paused->Pause(false, 0.0f);
    // 1323 frames cover the whole 1000-frame source, so the comparison shows that pausing before
    // the first service consumed no data.
    const std::vector<std::int16_t> out = Run(*paused, 1323);
    const std::vector<std::int16_t> pcm = Pattern(1000);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin())) << "resumed from the start, data in place";
}

TEST_F(SpoolerTest, LostBuffersAreRestoredAndRefilledOrEndTheSpooler) {
    auto spooler = Make(Stereo(10 * kHalfFrames), false);
    spooler->Play(true, 0.0f);
    Run(*spooler, 2646);
    m_device->LoseBuffers();
    std::vector<std::int16_t> out = Run(*spooler, 2646);
    EXPECT_TRUE(spooler->IsPlaying());
    EXPECT_FALSE(spooler->IsDone());
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](std::int16_t s) { return s != 0; }))
        << "refilled and playing again";

    m_device->SetRemoved(true);
    // No Service call is needed here: applying the volume already meets the lost buffer, fails to
    // restore it and ends the sound.
    spooler->SetGroupVolume(1.0f);
    EXPECT_TRUE(spooler->IsDone()) << "a buffer that cannot come back ends the sound";
    EXPECT_NE(std::string::npos, Log().find("DX Error: BUFFERLOST: The buffer's memory was lost and must be restored. "
                                            "(0x8a5a0003), File TSoundSpooler.cpp, Line "));
    // As a GPU failure's, the sound's text is the last error text.
    EXPECT_STREQ("BUFFERLOST: The buffer's memory was lost and must be restored.", GetLastDXErrorText().CStr());
}

TEST_F(SpoolerTest, WithoutADeviceSoundsAreSilentAndEndByTheClock) {
    m_data.reset();
    ASSERT_EQ(nullptr, GetDirectSound());
    auto once = Make(Stereo(44100), false);  // one second
    auto loop = Make(Stereo(44100), true);
    EXPECT_EQ(nullptr, once->GetBuffer());
    EXPECT_NE(std::string::npos, Log().find("Warning: No DirectSound handle found. No sound device on system?"));
    once->Play(true, 0.0f);
    loop->Play(true, 0.0f);
    struct Case {
        std::uint32_t ms;
        bool onceActive;
    };
    // Without a buffer the end comes from the clock. 44100 frames last 1000 ms, and the sound is
    // still active at exactly 1000 and over at 1001; the loop outlives every step.
    for (const Case c : {Case{0, true}, Case{1000, true}, Case{1001, false}, Case{5000, false}}) {
        SCOPED_TRACE(c.ms);
        m_clock->SetTime(c.ms);
        EXPECT_EQ(c.onceActive, once->Service(false));
        EXPECT_EQ(!c.onceActive, once->IsDone());
        loop->Service(false);
        EXPECT_FALSE(loop->IsDone());
    }
    auto stopped = Make(Stereo(44100), false);
    stopped->Play(true, 0.0f);
    stopped->Stop(0.5f);
    EXPECT_TRUE(stopped->IsDone()) << "no buffer to fade: done at once";
}

TEST_F(SpoolerTest, BadFormatsLogAndLeaveASilentSpooler) {
    auto spooler = Make(std::make_shared<GeneratedSource>(Pattern(100), 3, 44100), false);
    EXPECT_EQ(nullptr, spooler->GetBuffer());
    EXPECT_NE(std::string::npos, Log().find("DX Error: BADFORMAT: The wave format is not supported. (0x8a5a0005), "
                                            "File TSoundSpooler.cpp, Line "));
    // A null source is accepted as well: there is no buffer, and Stop still brings the spooler to
    // done.
    auto nothing = Make(nullptr, false);
    EXPECT_EQ(nullptr, nothing->GetBuffer());
    nothing->Stop(0.0f);
    EXPECT_TRUE(nothing->IsDone());
}

// A decoded tone through a spooler at full volume comes out unchanged.
class SpoolerToneTest : public qztest::SoundAssetsTest {};

TEST_F(SpoolerToneTest, GeneratedToneComesOutAsDecoded) {
    TSoundManagerData data("manual");
    auto* device = static_cast<qzaudio::ManualDevice*>(GetDirectSound());
    ASSERT_NE(nullptr, device);
    auto decoded = std::make_shared<TOggDataSource>();
    ASSERT_TRUE(decoded->Open("sound/tone_s44_200.ogg", true));
    const std::vector<std::uint8_t> expected = qztest::ReadWhole(*decoded);
    // A second decoder for the spooler, as the first has been read to its end to obtain the
    // expected bytes.
    auto source = std::make_shared<TOggDataSource>();
    ASSERT_TRUE(source->Open("sound/tone_s44_200.ogg", true));
    TSoundSpooler spooler(TClock::Create(), source, nullptr, false);
    spooler.Play(true, 0.0f);
    std::vector<std::uint8_t> out;
    // The size cap ends the loop if the spooler never finishes; the IsDone check after it then
    // reports the failure.
    while (!spooler.IsDone() && out.size() < 8 * TSoundSpooler::kBufferSize) {
        spooler.SetGroupVolume(1.0f);
        spooler.Service(false);
        std::vector<std::int16_t> chunk(1323 * 2);
        device->Pull(chunk.data(), 1323);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
        out.insert(out.end(), bytes, bytes + chunk.size() * 2);
    }
    EXPECT_TRUE(spooler.IsDone());
    ASSERT_GE(out.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
}

// The SDL back end under SDL's own drivers.
TEST_F(SpoolerTest, SpoolersComeAndGoWhileTheSdlCallbackMixes) {
    m_data.reset();
    // Set before the manager is made, since the driver is chosen when the device opens. Being
    // declared first, it is also restored only after the manager has gone.
    qztest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    TSoundManagerData data("sdl");
    ASSERT_NE(nullptr, GetDirectSound());
    auto source = Stereo(4 * kHalfFrames);
    for (int made = 0; made < 20; ++made) {
        // Odd rounds loop and even ones do not, so both kinds are destroyed while playing. Only
        // the state is checked, because another thread does the mixing and its timing is not
        // known.
        auto spooler = Make(source, made % 2 == 1);
        spooler->Play(true, 0.0f);
        spooler->SetGroupVolume(0.5f);
        spooler->Service(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        spooler->Service(false);
        EXPECT_TRUE(spooler->IsPlaying());
        // destroyed here, perhaps while the callback mixes it
    }
}

TEST_F(SpoolerTest, MissingDriverLogsAndSpoolersStaySilentAndEnd) {
    m_data.reset();
    qztest::ScopedEnv driver("SDL_AUDIODRIVER", "nosuchdriver");
    TSoundManagerData data("sdl");
    EXPECT_EQ(nullptr, GetDirectSound());
    EXPECT_NE(std::string::npos, Log().find("DX Error: NODRIVER: No sound device is available. (0x8a5a0004), "
                                            "File TSoundManagerData.cpp, Line "));
    auto spooler = Make(Stereo(441), false);  // 10 ms
    EXPECT_NE(std::string::npos, Log().find("Warning: No DirectSound handle found. No sound device on system?"));
    spooler->Play(true, 0.0f);
    // 441 frames at 44100 Hz last 10 ms, so 11 is the first whole millisecond at which the sound
    // is over.
    m_clock->SetTime(11);
    EXPECT_FALSE(spooler->Service(false));
    EXPECT_TRUE(spooler->IsDone());
}
