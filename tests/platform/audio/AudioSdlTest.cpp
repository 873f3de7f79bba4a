// The SDL2 back end through SDL's own test drivers: "dummy" runs the callback and discards,
// "disk" writes the mix to a file; a driver that does not exist gives no device.
#include "platform/audio/audio_device.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using namespace qzaudio;

namespace {

BufferFormat Stereo44() {
    BufferFormat f;
    f.channels = 2;
    f.sampleRate = 44100;
    return f;
}

// A 441 Hz tone, 100 frames to a period, left and right in opposite phase.
std::vector<int16_t> Tone(uint32_t frames) {
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * i / 100.0)));
        samples.push_back(v);
        samples.push_back(static_cast<int16_t>(-v));
    }
    return samples;
}

void FillBuffer(Buffer& buffer, const std::vector<int16_t>& samples) {
    void* r1 = nullptr;
    void* r2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(kOk, buffer.Lock(0, static_cast<uint32_t>(samples.size() * 2), &r1, &n1, &r2, &n2, 0));
    std::memcpy(r1, samples.data(), n1);
    ASSERT_EQ(kOk, buffer.Unlock(r1, n1, r2, n2));
}

uint32_t PlayCursor(Buffer& buffer) {
    uint32_t play = 0;
    EXPECT_EQ(kOk, buffer.GetCurrentPosition(&play, nullptr));
    return play;
}

} // namespace

TEST(AudioSdl, DummyDriverPlaysAndBuffersComeAndGoWhileTheCallbackMixes) {
    qztest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::unique_ptr<Device> device;
    ASSERT_EQ(kOk, CreateDevice("sdl", device));
    EXPECT_STREQ("sdl", device->GetBackendName());
    BufferPtr steady;
    ASSERT_EQ(kOk, device->CreateBuffer(Stereo44(), 4 * 4410, steady));
    FillBuffer(*steady, Tone(4410));
    ASSERT_EQ(kOk, steady->Play(kPlayLooping));
    qztest::WaitFor([&] { return PlayCursor(*steady) != 0; });

    // Buffers made, written, played and released from this thread while the callback mixes: until
    // the callback has moved the looping buffer's cursor a few times meanwhile.
    int made = 0;
    int moves = 0;
    for (uint32_t last = PlayCursor(*steady); made < 50 || moves < 3;) {
        BufferPtr b;
        ASSERT_EQ(kOk, device->CreateBuffer(Stereo44(), 4 * 512, b));
        FillBuffer(*b, Tone(512));
        ASSERT_EQ(kOk, b->Play(made % 2 ? kPlayLooping : 0));
        ASSERT_EQ(kOk, steady->SetVolume(-(made % 100)));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++made;
        const uint32_t now = PlayCursor(*steady);
        moves += now != last;
        last = now;
    }
    // Closing the device leaves a held buffer lost, never dangling.
    device.reset();
    uint32_t status = 0;
    ASSERT_EQ(kOk, steady->GetStatus(&status));
    EXPECT_EQ(kStatusBufferLost, status);
    EXPECT_EQ(kErrBufferLost, steady->Restore());
}

TEST(AudioSdl, DiskDriverCapturesTheToneSampleForSample) {
    qztest::TempDir dir("qzaudio");
    const std::string capture = dir.File("mix.raw");
    qztest::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    qztest::ScopedEnv file("SDL_DISKAUDIOFILE", capture.c_str());
    qztest::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    const std::vector<int16_t> tone = Tone(4410);
    {
        std::unique_ptr<Device> device;
        ASSERT_EQ(kOk, CreateDevice("sdl", device));
        BufferPtr buffer;
        ASSERT_EQ(kOk, device->CreateBuffer(Stereo44(), 4 * 4410, buffer));
        FillBuffer(*buffer, tone);
        ASSERT_EQ(kOk, buffer->Play(0));
        qztest::WaitFor([&] {
            uint32_t status = 0;
            EXPECT_EQ(kOk, buffer->GetStatus(&status));
            return !(status & kStatusPlaying);
        });
    }
    std::ifstream in(capture, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), tone.size() * 2);
    const auto* toneBytes = reinterpret_cast<const char*>(tone.data());
    const auto found = std::search(bytes.begin(), bytes.end(), toneBytes, toneBytes + tone.size() * 2);
    EXPECT_NE(bytes.end(), found) << "the whole tone, unchanged, somewhere in the capture";
}

TEST(AudioSdl, MissingDriverGivesNoDevice) {
    qztest::ScopedEnv driver("SDL_AUDIODRIVER", "nosuchdriver");
    std::unique_ptr<Device> device;
    EXPECT_EQ(kErrNoDriver, CreateDevice("sdl", device));
    EXPECT_FALSE(device);
}
