// Animated textures: reading a 1,000-frame XML description (the loader thread's share of a
// load), and 10,000 frames of one sheet drawn per frame through the animated texture on the
// null device, with the draw calls (batches) and texture binds of a frame as counters; 10,000
// animated sprites playing a timeline, updated and drawn per frame on the null and gl devices,
// with the instance updates per second as a counter.
#include "BenchRenderer.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/foundation/TClock.h"
#include "core/sprites/TAnimatedSprite.h"
#include "core/sprites/TAnimatedTexture.h"
#include "platform/os/os_clock.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace OC50;

// A temporary user folder holding one description of frames frames of 16 by 16 on a 512 sheet.
const std::string& DescriptionFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/qzanimbenchXXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string path = made != nullptr ? made : "/tmp";
        std::string xml = "<sequence name=\"bench\"><img name=\"sheet.png\" w=\"512\" h=\"512\"/><framelist>";
        for (int i = 0; i < 1000; ++i)
            xml += "<frame x=\"" + std::to_string(i % 32 * 16) + "\" y=\"" + std::to_string(i / 32 * 16) +
                   "\" w=\"16\" h=\"16\" regx=\"8\" regy=\"15\"" + (i % 10 == 0 ? " xform=\"1 0 0 1 2 3\"" : "") + "/>";
        xml += "</framelist><timeline name=\"main\" frametime=\"40\">";
        for (int i = 1; i <= 1000; ++i) xml += "<keyframe frame=\"" + std::to_string(i) + "\"/>";
        xml += "<keyframe jumpto=\"0\"/></timeline></sequence>";
        std::ofstream(path + "/bench.xml") << xml;
        SetUserDataFolder(TString(path.c_str()));
        return path;
    }();
    return folder;
}

void BM_ReadDescription1000Frames(benchmark::State& state) {
    DescriptionFolder();
    for (auto _ : state) {
        auto texture = std::make_shared<TAnimatedTexture>(TString("user:bench"));
        if (!texture->ReadDescription(TString(), TString())) {
            state.SkipWithError("the description was not read");
            return;
        }
        benchmark::DoNotOptimize(texture->GetData().frames.data());
    }
}
BENCHMARK(BM_ReadDescription1000Frames)->Unit(benchmark::kMillisecond);

// The bench description's frames as an atlas hands them over: proxies over one sheet,
// registered under "<name>[i]", and the animated texture taking them.
struct BenchSheet {
    BenchSheet() {
        DescriptionFolder();
        sheet = TSurfaceTexture::Create(512, 512, true, 0, true, false);
        std::vector<TColor32> pixels(512 * 512, TColor32(0xFF80A040u));
        sheet->GetData()->UploadPixels(512, 512, pixels.data());
        for (int i = 0; i < 1000; ++i) {
            const TRect rect(i % 32 * 16, i / 32 * 16, i % 32 * 16 + 16, i / 32 * 16 + 16);
            proxies.push_back(TProxyTexture::Create(TString::Format(TString("user:bench[%d]"), i), rect, sheet, false));
        }
        texture = std::make_shared<TAnimatedTexture>(TString("user:bench"));
        texture->ReadDescription(TString(), TString());
        texture->SetLoadState(TAsset::kLoaded);
        texture->LoadFramesFromAtlas();
    }

    TAssetManager assets;
    std::shared_ptr<TSurfaceTexture> sheet;
    std::vector<TTexturePtr> proxies;
    std::shared_ptr<TAnimatedTexture> texture;
};

void BM_Draw10000FramesOfOneSheet(benchmark::State& state) {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    if (!qzbench::StartRenderer("null", 1280, 720, device, renderer)) {
        state.SkipWithError("no null device");
        return;
    }
    {
        BenchSheet bench;
        const std::shared_ptr<TAnimatedTexture>& texture = bench.texture;
        auto* null = static_cast<qzgpu::NullDevice*>(device.get());
        auto frame = [&] {
            renderer->BeginDraw();
            renderer->Begin2d();
            for (int i = 0; i < 10000; ++i) {
                texture->SetFrame(i % 1000);
                texture->DrawSprite(static_cast<float>(i % 100) * 12.0f + 20.0f,
                                    static_cast<float>(i / 100) * 7.0f + 20.0f, 1.0f, 1.0f, 0.0f, 0);
            }
            renderer->End2d();
            renderer->EndDraw(1);
        };
        frame();
        null->ClearRecord();
        frame();
        state.counters["batches"] = null->DrawCount();
        state.counters["binds"] = null->CallCount(qzgpu::CallKind::SetTexture);
        for (auto _ : state) frame();
    }
    qzbench::StopRenderer(renderer);
}
BENCHMARK(BM_Draw10000FramesOfOneSheet)->Unit(benchmark::kMillisecond);

// 10,000 animated sprites sharing the sheet, each playing the 1,000-frame looping timeline from
// its own start on one clock, updated and drawn per frame; 16 ms of clock time pass per frame.
// Argument 0: the null device, 1: gl (SDL's offscreen driver where there is no display).
void BM_AnimatedSprites10000(benchmark::State& state) {
    const char* backend = state.range(0) == 0 ? "null" : "gl";
    static std::uint64_t now = 1000;
    qzos::SetMonotonicSource([] { return now; });
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    if (!qzbench::StartRenderer(backend, 1280, 720, device, renderer)) {
        qzos::SetMonotonicSource(nullptr);
        state.SkipWithError("no device of that kind here");
        return;
    }
    {
        BenchSheet bench;
        const auto clock = TClock::Create();
        clock->Resume();
        std::vector<TAnimatedSpritePtr> sprites;
        for (int i = 0; i < 10000; ++i) {
            TAnimatedSpritePtr sprite = TAnimatedSprite::Create(0);
            sprite->SetTexture(bench.texture);
            sprite->SetClock(clock);
            sprite->GetDrawSpec().matrix[2] = TVec3(static_cast<float>(i % 100) * 12.0f + 20.0f,
                                                    static_cast<float>(i / 100) * 7.0f + 20.0f, 1.0f);
            sprite->Play(TString("main"));
            now += 1;  // each from its own start
            sprites.push_back(std::move(sprite));
        }
        const TDrawSpec root(TVec2(0, 0), 1.0f, 1.0f, 0);
        auto frame = [&] {
            now += 16;
            renderer->BeginDraw();
            renderer->Begin2d();
            for (const TAnimatedSpritePtr& sprite : sprites) sprite->Draw(root, -1);
            renderer->End2d();
            renderer->EndDraw(1);
            if (device) device->Present();
        };
        frame();
        for (auto _ : state) frame();
        state.counters["updates_per_second"] =
            benchmark::Counter(static_cast<double>(sprites.size()), benchmark::Counter::kIsIterationInvariantRate);
        state.SetLabel(backend);
    }
    qzbench::StopRenderer(renderer);
    qzos::SetMonotonicSource(nullptr);
}
BENCHMARK(BM_AnimatedSprites10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
