// Laying out a 2,000-character mark-up text with the built-in font: tags of every kind, wrapping
// at blanks and soft hyphens in a 400-pixel box, and a few glyphs the font lacks. Drawing a
// 2,000-glyph text whose glyphs the drawer has cached, and rasterising glyphs cold, on the null
// device (the segments go through the renderer's batching to a device that draws nothing).
#include "core/render/TMiniVecFont.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "platform/gpu/gpu_device.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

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

namespace {

// A renderer over the null device inside a frame's 2D block, as the platform would give it.
class NullFrame {
public:
    NullFrame() {
        if (qzgpu::CreateDevice("null", nullptr, qzgpu::PresentParams{1024, 768, false, 0}, mDevice) != qzgpu::kOk)
            return;
        mRenderer = TRenderer::GetInstance();
        TRendererImpl* impl = mRenderer->GetImpl();
        impl->SetDevice(mDevice.get());
        impl->SetDeviceState(TRendererImpl::kStateCreated);
        impl->SetScreenSize(1024, 768);
        impl->SetDeviceState(TRendererImpl::kStateReset);
        impl->SetDeviceState(TRendererImpl::kStateRestored);
        mRenderer->SetOption("initcache", "1");
        mRenderer->SetOption("width", "1024");
        mRenderer->SetOption("height", "768");
        TQzMiniVecDraw::GetInstance();
        mOpen = mRenderer->BeginDraw() && mRenderer->Begin2d();
    }
    ~NullFrame() {
        if (mOpen) {
            mRenderer->End2d();
            mRenderer->EndDraw(0);
        }
        TQzMiniVecDraw::Destroy();
        if (mRenderer) {
            mRenderer->GetImpl()->SetDevice(nullptr);
            TRenderer::Destroy();
        }
    }
    bool IsOpen() const { return mOpen; }

private:
    std::unique_ptr<qzgpu::Device> mDevice;
    TRenderer* mRenderer = nullptr;
    bool mOpen = false;
};

void BM_DrawText2000FromCache(benchmark::State& state) {
    TTextGraphic::ClearFonts();
    NullFrame frame;
    if (!frame.IsOpen()) {
        state.SkipWithError("no null device");
        return;
    }
    std::string text;
    const char* words[] = {"Sandy ", "toes ", "and ", "cold ", "drinks ", "at ", "the ", "seaside ", "bar; "};
    for (std::size_t i = 0; text.size() < 2000; ++i)
        text += words[i % std::size(words)];
    text.resize(2000);
    const TColor black(0, 0, 0, 1);
    auto graphic = std::unique_ptr<TTextGraphic>(
        TTextGraphic::Create(text.c_str(), 1000, 760, 0, "__DEFAULT", 14, &black));
    graphic->Draw(TVec2(0, 0), 768, 1.0f, 1.0f, nullptr);  // fills the cache
    TQzMiniVecDraw* drawer = TQzMiniVecDraw::GetInstance();
    const int rasterised = drawer->GetRasterisedCount();
    for (auto _ : state)
        graphic->Draw(TVec2(0, 0), 768, 1.0f, 1.0f, nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2000);
    state.counters["rasterised while timed"] = drawer->GetRasterisedCount() - rasterised;
    state.counters["lines"] = graphic->GetLineCount();
    graphic.reset();
    TTextGraphic::ClearFonts();
}
BENCHMARK(BM_DrawText2000FromCache)->Unit(benchmark::kMicrosecond);

// Every printable ASCII glyph of the built-in font at 18 pixels, with the cache emptied first.
void BM_RasteriseGlyphsCold(benchmark::State& state) {
    TTextGraphic::ClearFonts();
    NullFrame frame;
    if (!frame.IsOpen()) {
        state.SkipWithError("no null device");
        return;
    }
    TMiniVecFont* font = TTextGraphic::GetFont("__DEFAULT");
    std::vector<int> glyphs;
    for (std::uint32_t c = 33; c < 127; ++c) {
        if (const int g = font->FindGlyph(c); g >= 0)
            glyphs.push_back(g);
    }
    TQzMiniVecDraw* drawer = TQzMiniVecDraw::GetInstance();
    drawer->SetColor(1, TColor(0, 0, 0, 1), 1.0f);
    drawer->BeginText(10.0f, 40.0f, nullptr);
    const float scale = 0.8f * 18.0f * 4.0f / (font->GetAscent() + font->GetDescent());
    for (auto _ : state) {
        drawer->ClearCache();
        drawer->m_scaleX = drawer->m_scaleY = scale;
        int x = 0;
        for (int g : glyphs) {
            drawer->DrawGlyph(font->GetGlyphData(g), font->GetGlyphDataSize(g), x, 0);
            x += 40;
        }
        drawer->Flush();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(glyphs.size()));
    TTextGraphic::ClearFonts();
}
BENCHMARK(BM_RasteriseGlyphsCold)->Unit(benchmark::kMicrosecond);

}  // namespace
