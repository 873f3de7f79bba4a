// A 2D frame of sprites: quads of one texture added to the draw cache as fans and flushed as one
// batch at the end of the frame. On the null device the GPU stays out of the measurement, so
// BM_QuadFrame is the cost of the fan conversion, the copy, the coordinate mapping and the state
// flush. BM_PresentedFrame draws and presents whole frames on the gl device (SDL's offscreen
// driver unless SDL_VIDEODRIVER says otherwise): an empty frame is the fixed cost of a frame.
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"
#include "platform/gpu/gpu_device.h"
#include "tests/core/render/TestTexture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace OC50;

struct Scene {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    std::shared_ptr<rendertest::TestTexture> texture;

    explicit Scene(bool region, const char* backend = "null") {
        qzgpu::CreateDevice(backend, nullptr, qzgpu::PresentParams{1024, 768, false, 0}, device);
        if (!device) return;
        renderer = TRenderer::GetInstance();
        TRendererImpl* impl = renderer->GetImpl();
        impl->SetDevice(device.get());
        impl->SetDeviceState(TRendererImpl::kStateCreated);
        impl->SetScreenSize(1024, 768);
        impl->SetDeviceState(TRendererImpl::kStateReset);
        impl->SetDeviceState(TRendererImpl::kStateRestored);
        renderer->SetOption(TString("initcache"), TString("1"));
        auto page = std::make_shared<rendertest::TestTexture>(256, 256);
        page->CreateOn(*device, 0xFFFFFFFFu);
        if (region) {
            texture = std::make_shared<rendertest::TestTexture>(32, 32);
            texture->MakeRegionOf(page, {0.25f, 0.5f, 0.125f, 0.125f});
        } else {
            texture = page;
        }
    }
    ~Scene() {
        if (!renderer) return;
        renderer->GetImpl()->SetDevice(nullptr);
        TRenderer::Destroy();
    }
};

void Frame(Scene& scene, int quads) {
    TRenderer& renderer = *scene.renderer;
    renderer.BeginDraw();
    renderer.Begin2d();
    // Drawers set their texture on the default 2D effect that Begin2d made current.
    std::static_pointer_cast<TBasicEffect>(renderer.Get2dEffect())->SetTexture(scene.texture);
    TColorVertex quad[4];
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
    for (int i = 0; i < quads; ++i) {
        const float x = static_cast<float>(i % 32) * 32, y = static_cast<float>(i / 32 % 24) * 32;
        const TVec2 corners[4] = {TVec2(x, y), TVec2(x + 32, y), TVec2(x + 32, y + 32), TVec2(x, y + 32)};
        BuildQuad(quad, corners, tex, 1.0f, TColor(1, 1, 1, 1));
        DrawVertices(renderer, kTriangleFan, TVertexSet(quad, 4));
    }
    renderer.End2d();
    renderer.EndDraw(1);
}

void BM_QuadFrame(benchmark::State& state) {
    Scene scene(state.range(1) != 0);
    const int quads = static_cast<int>(state.range(0));
    for (auto _ : state) Frame(scene, quads);
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_QuadFrame)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->ArgNames({"quads", "region"});

// 1,000 quads through the default 2D effect with its blend mode changing every 100 (through the
// seven modes): each change draws the batch so far, so a frame makes ten draws and ten flushes of
// the blend states.
void BM_BlendModeEvery100(benchmark::State& state) {
    Scene scene(false);
    TRenderer& renderer = *scene.renderer;
    TColorVertex quad[4];
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
    for (auto _ : state) {
        renderer.BeginDraw();
        renderer.Begin2d();
        auto effect = std::static_pointer_cast<T2dEffect>(renderer.Get2dEffect());
        effect->SetTexture(scene.texture);
        for (int i = 0; i < 1000; ++i) {
            if (i % 100 == 0) effect->SetBlendMode(i / 100 % 7);
            const float x = static_cast<float>(i % 32) * 32, y = static_cast<float>(i / 32 % 24) * 32;
            const TVec2 corners[4] = {TVec2(x, y), TVec2(x + 32, y), TVec2(x + 32, y + 32), TVec2(x, y + 32)};
            BuildQuad(quad, corners, tex, 1.0f, TColor(1, 1, 1, 1));
            renderer.DrawVertices(kTriangleFan, TVertexSet(quad, 4));
        }
        renderer.End2d();
        renderer.EndDraw(1);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BlendModeEvery100);

void BM_PresentedFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Scene scene(false, "gl");
    if (!scene.device) {
        state.SkipWithError("no gl device here");
        return;
    }
    const int quads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The game clears its background each frame.
        scene.device->Clear(qzgpu::kClearTarget | qzgpu::kClearDepth, 0xFF203040u, 1.0f);
        if (quads == 0) {
            scene.renderer->BeginDraw();
            scene.renderer->EndDraw(1);
        } else {
            Frame(scene, quads);
        }
        scene.device->Present();
        // A software driver draws lazily: one pixel read back waits for the frame to be done.
        uint32_t pixel = 0;
        scene.device->ReadPixels(nullptr, qzgpu::Rect{0, 0, 1, 1}, &pixel, 4);
        benchmark::DoNotOptimize(pixel);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentedFrame)->Arg(0)->Arg(100)->Arg(1000)->ArgName("quads")->Unit(benchmark::kMicrosecond);

}  // namespace
