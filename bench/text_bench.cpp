// Laying out a 2,000-character mark-up text with the built-in font: tags of every kind, wrapping
// at blanks and soft hyphens in a 400-pixel box, and a few glyphs the font lacks.
#include "core/render/TTextGraphic.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace OC50;

std::string MarkupText(std::size_t characters) {
    const std::string pieces[] = {
        "The <b>quick</b> brown fox ", "<i>jumps</i> over the ", "<font size='24' color='#336699'>lazy</font> dog. ",
        "<a id='more'>Read more</a> ", "super\xC2\xAD" "cali\xC2\xAD" "fragilistic ", "<br>",
        "<center>centred</center> ", "<tab pos='120'>tabbed ", "<outline track='wide'>framed</outline> ",
        "caf\xC3\xA9 \xE2\x82\xAC 5 \xE4\xB8\x80 ",
    };
    std::string text;
    for (std::size_t i = 0; TString(text.c_str()).Length() < static_cast<int>(characters); ++i)
        text += pieces[i % std::size(pieces)];
    return text;
}

void BM_LayoutMarkup2000(benchmark::State& state) {
    TTextGraphic::ClearFonts();
    const std::string text = MarkupText(2000);
    auto graphic = std::unique_ptr<TTextGraphic>(
        TTextGraphic::Create(text.c_str(), 400, 600, 0, "__DEFAULT", 18, nullptr));
    int size = 18;
    for (auto _ : state) {
        size = size == 18 ? 19 : 18;
        graphic->SetFontSize(size);  // a change lays the text out again
        benchmark::DoNotOptimize(graphic->GetLineCount());
    }
    state.counters["characters"] = static_cast<double>(TString(text.c_str()).Length());
    state.counters["lines"] = graphic->GetLineCount();
    TTextGraphic::ClearFonts();
}
BENCHMARK(BM_LayoutMarkup2000)->Unit(benchmark::kMicrosecond);

}  // namespace
