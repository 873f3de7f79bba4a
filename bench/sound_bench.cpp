// Decoding one spooler half (262,144 bytes of 44.1 kHz stereo) from an Ogg source: streamed from
// the file, from the compressed image in memory, and copied from a sound decoded at load.
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"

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
