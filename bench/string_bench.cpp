// Character access by index: a forward CharAt scan should cost the same per
// character whatever the text's size (the walk resumes from the last position).
#include "core/foundation/TString.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// About `bytes` bytes of mixed one-, two- and three-byte characters.
std::string MixedText(std::int64_t bytes) {
    static const char* const kPieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "b", "c"};
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes) + 4);
    for (int i = 0; static_cast<std::int64_t>(text.size()) < bytes; ++i) text += kPieces[i % 5];
    return text;
}

void BM_CharAtForwardScan(benchmark::State& state) {
    const std::string text = MixedText(state.range(0));
    const OC50::TString s(text.c_str());
    const int length = s.Length();
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (int i = 0; i < length; ++i) sum += s.CharAt(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * length);
    state.counters["chars"] = length;
}
BENCHMARK(BM_CharAtForwardScan)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// The same scan with Find, which reads through the walk as well.
void BM_FindLastCharacter(benchmark::State& state) {
    std::string text = MixedText(state.range(0));
    text += "Z";
    const OC50::TString s(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(s.Find(static_cast<std::uint32_t>('Z')));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * s.Length());
}
BENCHMARK(BM_FindLastCharacter)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
