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

void ReadHalves(benchmark::State& state, TSoundDataSource& source) {
    std::vector<std::uint8_t> buffer(kHalf);
    for (auto _ : state) {
        // From the start each time, as a looping sound comes round again.
        if (source.Read(buffer.data(), 0, kHalf) != kHalf)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kHalf);
}

void BM_DecodeHalfStreamed(benchmark::State& state) {
    TOggDataSource source;
    if (!source.Open(kTone, true)) {
        state.SkipWithError("no tone");
        return;
    }
    ReadHalves(state, source);
}
BENCHMARK(BM_DecodeHalfStreamed)->Unit(benchmark::kMicrosecond);

void BM_DecodeHalfFromMemory(benchmark::State& state) {
    TOggDataSource source;
    if (!source.Open(kTone, false)) {
        state.SkipWithError("no tone");
        return;
    }
    ReadHalves(state, source);
}
BENCHMARK(BM_DecodeHalfFromMemory)->Unit(benchmark::kMicrosecond);

void BM_CopyHalfDecoded(benchmark::State& state) {
    auto ogg = std::make_shared<TOggDataSource>();
    if (!ogg->Open(kTone, false)) {
        state.SkipWithError("no tone");
        return;
    }
    TMemDataSource source(ogg);
    ReadHalves(state, source);
}
BENCHMARK(BM_CopyHalfDecoded)->Unit(benchmark::kMicrosecond);

} // namespace
