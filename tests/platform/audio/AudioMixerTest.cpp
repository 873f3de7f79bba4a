// The mixer through the manual back end: exact output, cursors, locks, loss and parameter checks.
#include "core/foundation/log.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/manual/audio_manual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace qzaudio;

namespace {

// Fields not set here, bitsPerSample among them, keep the defaults of BufferFormat; the bad-format
// test overrides bitsPerSample itself.
BufferFormat Format(uint32_t channels, uint32_t rate) {
    BufferFormat f;
    f.channels = channels;
    f.sampleRate = rate;
    return f;
}

// Writes samples into the whole buffer through one lock.
void Fill(Buffer& buffer, const std::vector<int16_t>& samples) {
    // ASSERT macros return from the function they stand in, so a failure here ends Fill but not
    // the calling test.
    void* r1 = nullptr;
    void* r2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(kOk, buffer.Lock(0, buffer.GetSize(), &r1, &n1, &r2, &n2, 0));
    // A lock from offset 0 over the full size cannot wrap, so the first region is the whole buffer
    // and samples must match it exactly: 64 stereo frames are 128 samples, or 256 bytes.
    ASSERT_EQ(samples.size() * 2, n1);
    std::memcpy(r1, samples.data(), n1);
    ASSERT_EQ(kOk, buffer.Unlock(r1, n1, r2, n2));
}

// Returns interleaved stereo, left then right, so frame n sits at out[2 * n] and out[2 * n + 1].
// Pulling is also what moves playback on, so a call made just for its side effect still matters.
std::vector<int16_t> Pull(ManualDevice& device, uint32_t frames) {
    std::vector<int16_t> out(frames * 2);
    device.Pull(out.data(), frames);
    return out;
}

} // namespace

TEST(AudioMixer, MixesTwoBuffersToExactSamples) {
    ManualDevice device;
    // A constant stereo buffer panned hard left, and a mono ramp at half the rate at -20 dB.
    BufferPtr constant, ramp;
    ASSERT_EQ(kOk, device.CreateBuffer(Format(2, 44100), 64 * 4, constant));
    // At half the output rate, 33 frames last 66 output frames, which is exactly the length of the
    // first pull below.
    ASSERT_EQ(kOk, device.CreateBuffer(Format(1, 22050), 33 * 2, ramp));
    std::vector<int16_t> pairs;
    for (int i = 0; i < 64; ++i) {
        pairs.push_back(30000);
        pairs.push_back(20000);
    }
    Fill(*constant, pairs);
    std::vector<int16_t> steps;
    for (int k = 0; k < 33; ++k)
        steps.push_back(static_cast<int16_t>(1000 * k));
    Fill(*ramp, steps);
    // Hard left removes the right channel altogether, which is why the 20000 samples show up
    // nowhere in the expected output.
    ASSERT_EQ(kOk, constant->SetPan(kPanLeft));
    // Volume is in hundredths of a decibel: -2000 is -20 dB, and 10^(-20/20) gives the factor 0.1.
    ASSERT_EQ(kOk, ramp->SetVolume(-2000));
    ASSERT_EQ(kOk, constant->Play(kPlayLooping));
    ASSERT_EQ(kOk, ramp->Play(0));

    // 66 frames are two more than the looping buffer holds, so it has to wrap within this pull
    // while the ramp just reaches its end.
    const std::vector<int16_t> out = Pull(device, 66);
    for (int n = 0; n < 66; ++n) {
        // The ramp is interpolated between its frames (500 per output frame), then scaled by 0.1;
        // its last frame fades toward silence because it does not loop.
        const int rampValue = n < 65 ? 50 * n : 1600;
        // At n = 1 the ramp is halfway between 0 and 1000, so 500 * 0.1 = 50. At n = 65 it is
        // halfway between 32000 and silence, so 16000 * 0.1 = 1600.
        SCOPED_TRACE(n);
        // The sum saturates instead of wrapping round: n = 55 gives 32750, n = 56 would give 32800
        // and is held at 32767, and n = 65 drops back to 31600.
        EXPECT_EQ(std::min(30000 + rampValue, 32767), out[2 * n]);
        EXPECT_EQ(rampValue, out[2 * n + 1]);
    }
    uint32_t status = 0;
    ASSERT_EQ(kOk, ramp->GetStatus(&status));
    EXPECT_EQ(0u, status) << "a buffer played once stops at its end";
    ASSERT_EQ(kOk, constant->GetStatus(&status));
    EXPECT_EQ(kStatusPlaying | kStatusLooping, status);
    // Alone again: the constant buffer, left side only, and the negative clip of two of them.
    const std::vector<int16_t> after = Pull(device, 2);
    EXPECT_EQ((std::vector<int16_t>{30000, 0, 30000, 0}), after);
    // Two loud negative buffers clip at the bottom.
    ASSERT_EQ(kOk, constant->Stop());
    BufferPtr negative[2];
    for (BufferPtr& b : negative) {
        ASSERT_EQ(kOk, device.CreateBuffer(Format(1, 44100), 4, b));
        Fill(*b, {-30000, -30000});
        ASSERT_EQ(kOk, b->Play(kPlayLooping));
    }
    // The sum of -60000 is held at -32768, and a mono buffer with centred pan reaches both
    // channels at full level.
    EXPECT_EQ((std::vector<int16_t>{-32768, -32768}), Pull(device, 1));
}

TEST(AudioMixer, CursorsMoveOnlyWhenFramesArePulled) {
    ManualDevice device;
    BufferPtr buffer;
    // 2000 bytes are 1000 mono frames. The buffer is never filled, because this test looks at
    // cursors and not at samples.
    ASSERT_EQ(kOk, device.CreateBuffer(Format(1, 22050), 2000, buffer));
    ASSERT_EQ(kOk, buffer->Play(kPlayLooping));
    struct Case {
        uint32_t pull;
        uint32_t play;
    };
    // 22,050 Hz against 44,100: one source frame (2 bytes) for every two pulled; 10 ms ahead is
    // 221 frames (442 bytes); both wrap at 2000 bytes.
    const Case cases[] = {{0, 0}, {1, 0}, {1, 2}, {2, 4}, {1000, 1004}, {1000, 4}, {3, 6}};
    // The rows build on one another and cannot be reordered. The running totals are 0, 1, 2, 4,
    // 1004, 2004 and 2007 frames; the last is 1003 whole source frames, or 2006 bytes, which wraps
    // to 6. The half frame left after an odd total is carried on but not reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play);
        Pull(device, c.pull);
        uint32_t play = 0, write = 0;
        ASSERT_EQ(kOk, buffer->GetCurrentPosition(&play, &write));
        EXPECT_EQ(c.play, play);
        EXPECT_EQ((c.play + 442) % 2000, write);
    }
    ASSERT_EQ(kOk, buffer->Stop());
    Pull(device, 100);
    uint32_t play = 0;
    ASSERT_EQ(kOk, buffer->GetCurrentPosition(&play, nullptr));
    EXPECT_EQ(6u, play) << "a stopped buffer keeps its cursor";
    // At the output rate one source frame is used for each frame pulled, so ten frames add 20
    // bytes to the kept cursor: 6 + 20 = 26.
    ASSERT_EQ(kOk, buffer->SetFrequency(44100));
    ASSERT_EQ(kOk, buffer->Play(kPlayLooping));
    Pull(device, 10);
    ASSERT_EQ(kOk, buffer->GetCurrentPosition(&play, nullptr));
    EXPECT_EQ(26u, play);
}

TEST(AudioMixer, LockGivesOneOrTwoRegionsAndChecksItsArguments) {
    ManualDevice device;
    BufferPtr buffer;
    ASSERT_EQ(kOk, device.CreateBuffer(Format(2, 44100), 400, buffer));
    struct Case {
        uint32_t offset, bytes, flags;
        Result result;
        uint32_t n1, n2;
    };
    // A lock of 10 bytes at 396 in a 400-byte ring gives 4 bytes up to the end and 6 from the
    // start. An offset equal to the size is refused, and kLockEntireBuffer ignores both the offset
    // and the byte count.
    const Case cases[] = {
        {0, 400, 0, kOk, 400, 0},           {100, 100, 0, kOk, 100, 0},
        {396, 10, 0, kOk, 4, 6},            {399, 400, 0, kOk, 1, 399},
        {400, 4, 0, kErrInvalidParam, 0, 0}, {0, 0, 0, kErrInvalidParam, 0, 0},
        {0, 401, 0, kErrInvalidParam, 0, 0}, {123, 0, kLockEntireBuffer, kOk, 400, 0},
        {0, 8, kLockFromWriteCursor, kOk, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        void* r1 = nullptr;
        void* r2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        ASSERT_EQ(c.result, buffer->Lock(c.offset, c.bytes, &r1, &n1, &r2, &n2, c.flags));
        // A refused lock holds nothing, so there is nothing to unlock and the region sizes in that
        // row are not compared.
        if (c.result != kOk)
            continue;
        EXPECT_EQ(c.n1, n1);
        EXPECT_EQ(c.n2, n2);
        EXPECT_EQ(c.n2 != 0, r2 != nullptr);
        // Releasing the lock here is what lets the next row lock; a second lock while one is held
        // is refused, as shown further down.
        EXPECT_EQ(kOk, buffer->Unlock(r1, n1, r2, n2));
    }

    // Bytes written across the wrap land at the end and the start of the ring.
    void* r1 = nullptr;
    void* r2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // 392 + 16 passes the end by 8, so bytes 392 to 399 form the first region and bytes 0 to 7 the
    // second.
    ASSERT_EQ(kOk, buffer->Lock(392, 16, &r1, &n1, &r2, &n2, 0));
    std::memset(r1, 0x11, n1);
    std::memset(r2, 0x22, n2);
    void* s1 = nullptr;
    uint32_t m1 = 0;
    EXPECT_EQ(kErrAlreadyLocked, buffer->Lock(0, 4, &s1, &m1, nullptr, nullptr, 0));
    ASSERT_EQ(kOk, buffer->Unlock(r1, n1, r2, n2));
    EXPECT_EQ(kErrNotLocked, buffer->Unlock(r1, n1, r2, n2));
    ASSERT_EQ(kOk, buffer->Lock(0, 400, &r1, &n1, &r2, &n2, kLockEntireBuffer));
    const auto* bytes = static_cast<const uint8_t*>(r1);
    EXPECT_EQ(0x22, bytes[0]);
    EXPECT_EQ(0x22, bytes[7]);
    // Byte 8 lies just past the wrapped region and was never written, so it still holds the zero
    // the buffer started with.
    EXPECT_EQ(0, bytes[8]);
    EXPECT_EQ(0x11, bytes[392]);
    EXPECT_EQ(0x11, bytes[399]);
    // An unlock that names other memory or more bytes than were locked writes nothing back.
    EXPECT_EQ(kErrInvalidParam, buffer->Unlock(r1, n1 + 1, nullptr, 0));
    // This lock succeeds straight after the rejected unlock, so an unlock with bad arguments still
    // ends the lock.
    ASSERT_EQ(kOk, buffer->Lock(0, 2, &r1, &n1, nullptr, nullptr, 0));
    EXPECT_EQ(kErrInvalidParam, buffer->Unlock(static_cast<uint8_t*>(r1) + 1, 1, nullptr, 0));
    // A lock that wraps but gives nowhere to put the second region is refused.
    EXPECT_EQ(kErrInvalidParam, buffer->Lock(396, 10, &r1, &n1, nullptr, nullptr, 0));
}

TEST(AudioMixer, LostBuffersAreSilentUntilRestoredAndStayLostWhileTheDeviceIsGone) {
    ManualDevice device;
    BufferPtr buffer;
    ASSERT_EQ(kOk, device.CreateBuffer(Format(1, 44100), 8, buffer));
    Fill(*buffer, {1000, 1000, 1000, 1000});
    ASSERT_EQ(kOk, buffer->Play(kPlayLooping));
    EXPECT_EQ((std::vector<int16_t>{1000, 1000}), Pull(device, 1));

    device.LoseBuffers();
    uint32_t status = 0;
    ASSERT_EQ(kOk, buffer->GetStatus(&status));
    // The comparison is for equality: losing the memory also clears the playing and looping bits.
    EXPECT_EQ(kStatusBufferLost, status);
    EXPECT_EQ((std::vector<int16_t>{0, 0}), Pull(device, 1));
    EXPECT_EQ(kErrBufferLost, buffer->Play(kPlayLooping));
    void* r1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_EQ(kErrBufferLost, buffer->Lock(0, 2, &r1, &n1, nullptr, nullptr, 0));

    ASSERT_EQ(kOk, buffer->Restore());
    ASSERT_EQ(kOk, buffer->GetStatus(&status));
    // Restoring does not resume playback or bring the samples back, so a caller has to refill the
    // buffer and call Play again.
    EXPECT_EQ(0u, status);
    ASSERT_EQ(kOk, buffer->Play(kPlayLooping));
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 0}), Pull(device, 2)) << "restored memory is silent";

    // Removing the device marks the buffer lost without a call to LoseBuffers, and Restore keeps
    // failing until the device returns.
    device.SetRemoved(true);
    ASSERT_EQ(kOk, buffer->GetStatus(&status));
    EXPECT_EQ(kStatusBufferLost, status);
    EXPECT_EQ(kErrBufferLost, buffer->Restore());
    BufferPtr another;
    EXPECT_EQ(kErrNoDriver, device.CreateBuffer(Format(1, 44100), 8, another));
    EXPECT_FALSE(another);
    device.SetRemoved(false);
    EXPECT_EQ(kOk, buffer->Restore());
}

TEST(AudioMixer, RefusesBadFormatsAndOutOfRangeSettings) {
    ManualDevice device;
    struct FormatCase {
        uint32_t channels, rate, bits, bytes;
        Result result;
    };
    // Rates from 100 to 200000 are accepted, both ends included. The size must be a non-zero whole
    // number of frames: 6 bytes of 16-bit stereo is one and a half frames and fails as a parameter
    // error, not a format error.
    const FormatCase formats[] = {
        {1, 44100, 16, 2, kOk},          {2, 100, 16, 4, kOk},           {2, 200000, 16, 4, kOk},
        {0, 44100, 16, 4, kErrBadFormat}, {3, 44100, 16, 6, kErrBadFormat}, {2, 44100, 8, 4, kErrBadFormat},
        {2, 99, 16, 4, kErrBadFormat},    {2, 200001, 16, 4, kErrBadFormat}, {2, 44100, 16, 6, kErrInvalidParam},
        {1, 44100, 16, 0, kErrInvalidParam},
    };
    for (const FormatCase& c : formats) {
        // Packs channels and rate into one readable number: 2 channels at 99 Hz shows as 2000099.
        SCOPED_TRACE(c.channels * 1000000 + c.rate);
        BufferFormat f = Format(c.channels, c.rate);
        f.bitsPerSample = c.bits;
        BufferPtr buffer;
        EXPECT_EQ(c.result, device.CreateBuffer(f, c.bytes, buffer));
        EXPECT_EQ(c.result == kOk, buffer != nullptr);
    }
    EXPECT_EQ(kOk, device.SetPrimaryFormat(Format(2, 44100)));
    EXPECT_EQ(kErrBadFormat, device.SetPrimaryFormat(Format(1, 22050)));

    BufferPtr buffer;
    ASSERT_EQ(kOk, device.CreateBuffer(Format(2, 22050), 400, buffer));
    // Volume runs from -10000 to 0, so a buffer can be attenuated but not boosted.
    EXPECT_EQ(kErrInvalidParam, buffer->SetVolume(-10001));
    EXPECT_EQ(kErrInvalidParam, buffer->SetVolume(1));
    EXPECT_EQ(kErrInvalidParam, buffer->SetPan(10001));
    EXPECT_EQ(kErrInvalidParam, buffer->SetFrequency(99));
    EXPECT_EQ(kErrInvalidParam, buffer->SetFrequency(200001));
    // The last valid position in 400 bytes is 399; the size itself is refused, not wrapped to 0.
    EXPECT_EQ(kErrInvalidParam, buffer->SetCurrentPosition(400));
    // Moving away from the creation rate first makes the next call prove something:
    // kFrequencyOriginal must bring back 22050.
    ASSERT_EQ(kOk, buffer->SetFrequency(30000));
    ASSERT_EQ(kOk, buffer->SetFrequency(kFrequencyOriginal));
    uint32_t frequency = 0;
    ASSERT_EQ(kOk, buffer->GetFrequency(&frequency));
    EXPECT_EQ(22050u, frequency);

    // Notification positions are kept as given, and only set while stopped.
    EXPECT_EQ(kErrInvalidParam, buffer->SetNotificationPositions({{400, 1}}));
    // kNotifyOffsetStop is accepted although it is not an offset within the buffer, so the range
    // check has to let it through.
    ASSERT_EQ(kOk, buffer->SetNotificationPositions({{0, 1}, {200, 2}, {kNotifyOffsetStop, 3}}));
    EXPECT_EQ(3u, buffer->GetNotificationPositions().size());
    ASSERT_EQ(kOk, buffer->Play(0));
    // Even an empty list is refused while playing. Nothing is pulled after Play, so the buffer
    // cannot have reached its end and stopped.
    EXPECT_EQ(kErrInvalidCall, buffer->SetNotificationPositions({}));
}

TEST(AudioMixer, ErrorLinesNameTheirCode) {
    EXPECT_EQ("DX Error: BUFFERLOST: The buffer's memory was lost and must be restored. (0x8a5a0003), File "
              "TSoundSpooler.cpp, Line 12",
              std::string(OC50::DXErrorLine(Errors(), kErrBufferLost, "TSoundSpooler.cpp", 12).CStr()));
    // A code missing from the table falls back to the unknown name and text, but the line still
    // prints the value that was passed in.
    EXPECT_EQ("DX Error: UNKNOWN_ERROR: Unknown error code. (0x80004005), File x, Line 1",
              std::string(OC50::DXErrorLine(Errors(), static_cast<Result>(0x80004005u), "x", 1).CStr()));
    EXPECT_STREQ("NODRIVER", ErrorName(kErrNoDriver));
    EXPECT_STREQ("UNKNOWN_ERROR", ErrorName(static_cast<Result>(0x80004005u)));
    std::unique_ptr<Device> device;
    EXPECT_EQ(kErrNoDriver, CreateDevice("directsound", device));
    EXPECT_FALSE(device);
    // This has to be an ASSERT, since the next line dereferences the device.
    ASSERT_EQ(kOk, CreateDevice("manual", device));
    EXPECT_STREQ("manual", device->GetBackendName());
}
