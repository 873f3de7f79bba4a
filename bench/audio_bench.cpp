// The mixer's cost: sixteen looping buffers of the formats sounds come in (mono and stereo,
// 22,050 and 44,100 Hz, panned and attenuated) mixed into one second of device output.
#include "platform/audio/audio_device.h"
#include "platform/audio/manual/audio_manual.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_MixSixteenBuffersOneSecond(benchmark::State& state) {
    qzaudio::ManualDevice device;
    std::vector<qzaudio::BufferPtr> buffers;
    for (int i = 0; i < 16; ++i) {
        qzaudio::BufferFormat format;
        // The two tests step through all four formats every four buffers: mono then stereo at
        // 44,100 Hz, then mono and stereo at 22,050 Hz, so sixteen buffers hold four of each.
        format.channels = i % 2 ? 2u : 1u;
        format.sampleRate = i % 4 < 2 ? 44100u : 22050u;
        qzaudio::BufferPtr buffer;
        if (device.CreateBuffer(format, 524288, buffer) != qzaudio::kOk) {
            state.SkipWithError("CreateBuffer failed");
            return;
        }
        void* r1 = nullptr;
        void* r2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        buffer->Lock(0, 524288, &r1, &n1, &r2, &n2, 0);
        auto* samples = static_cast<int16_t*>(r1);
        // Lock counts in bytes and a sample takes two, hence the halving. The values form a
        // sawtooth from -2000 to 1999, shifted by 1000 steps per buffer.
        for (uint32_t s = 0; s < n1 / 2; ++s)
            samples[s] = static_cast<int16_t>((s * 37u + static_cast<uint32_t>(i) * 1000u) % 4000u) - 2000;
        buffer->Unlock(r1, n1, r2, n2);
        // Volume falls from 0 to -1500 while pan runs from -8000 to 7000, so only buffer 8 is
        // centred.
        buffer->SetVolume(-100 * i);
        buffer->SetPan(i * 1000 - 8000);
        buffer->Play(qzaudio::kPlayLooping);
        buffers.push_back(buffer);
    }
    std::vector<int16_t> out(qzaudio::kDeviceRate * 2);
    for (auto _ : state) {
        device.Pull(out.data(), qzaudio::kDeviceRate);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output frames, so the reported rate divided by kDeviceRate tells how many times
    // faster than playback the mixer runs.
    state.SetItemsProcessed(state.iterations() * qzaudio::kDeviceRate);
}
BENCHMARK(BM_MixSixteenBuffersOneSecond)->Unit(benchmark::kMillisecond);

} // namespace
