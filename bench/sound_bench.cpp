// Decoding one spooler half (262,144 bytes of 44.1 kHz stereo) from an Ogg source: streamed from
// the file, from the compressed image in memory, and copied from a sound decoded at load; and the
// sound thread's pass over the playing instances.
#include "core/foundation/TAssetManager.h"
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TOggDataSourceBuilder.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TSoundManagerData.h"
#include "platform/audio/manual/audio_manual.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace OC50;

namespace {

constexpr std::uint32_t kHalf = 262144;
// The generated tone of exactly one half, by raw path.
const char* kTone = "::" QZ_SOUND_TONES_DIR "/tone_s44_half.ogg";

// stream: from the file; otherwise from the compressed image, or decoded at load.
void BM_ReadHalf(benchmark::State& state, bool stream, bool decoded) {
    auto ogg = std::make_shared<TOggDataSource>();
    if (!ogg->Open(kTone, stream)) {
        state.SkipWithError("no tone");
        return;
    }
    std::shared_ptr<TSoundDataSource> source = ogg;
    if (decoded)
        source = std::make_shared<TMemDataSource>(ogg);
    std::vector<std::uint8_t> buffer(kHalf);
    for (auto _ : state) {
        // From the start each time, as a looping sound comes round again.
        if (source->Read(buffer.data(), 0, kHalf) != kHalf)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kHalf);
}
BENCHMARK_CAPTURE(BM_ReadHalf, DecodeStreamed, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadHalf, DecodeFromMemory, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadHalf, CopyDecoded, false, true)->Unit(benchmark::kMicrosecond);

} // namespace

// One sound-thread pass over 32 playing instances of the manual device: with the device standing
// still (nothing to refill) and with 30 ms of output mixed between passes (refills as they fall
// due; the mixing is not timed).
namespace {

void BM_UpdatePass32(benchmark::State& state, bool deviceRuns) {
    RegisterOggDataSourceBuilder();
    TAssetManager assets;
    assets.Update();
    TSoundManager manager("manual", false);
    auto* device = static_cast<qzaudio::ManualDevice*>(GetDirectSound());
    std::vector<std::shared_ptr<TSound>> sounds;
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    for (int i = 0; i < 32; ++i) {
        // Half the sounds decoded at load, half streamed from the file.
        sounds.push_back(TSound::Create(TString::Format("tone%d", i), TString(kTone), i % 4, i % 2 == 0));
        instances.push_back(sounds.back()->Play(true, 0.0f));
        if (!instances.back()) {
            state.SkipWithError("no instance");
            return;
        }
    }
    manager.Update();
    std::vector<std::int16_t> out(1323 * 2);
    for (auto _ : state) {
        if (deviceRuns) {
            state.PauseTiming();
            device->Pull(out.data(), 1323);
            state.ResumeTiming();
        }
        manager.Update();
    }
    instances.clear();
}
BENCHMARK_CAPTURE(BM_UpdatePass32, DeviceStill, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UpdatePass32, DeviceRunning, true)->Unit(benchmark::kMicrosecond);

} // namespace
