// Sprite trees drawn once a frame through TSprite::Draw: 1,000 and 10,000 textured 32 by 32
// sprites, flat under one root or as 100 parents (without images) of equal groups, at 1280 by
// 720. On the gl device (SDL's offscreen driver where there is no display): the frame time and
// the main thread's CPU time per frame. On the null device: the walk and the draw cache alone.
// Both report the draw calls a frame makes, counted on the null device given the gl device's
// capabilities (batching depends on them, not on the device). One texture and one blend mode:
// the draw cache batches the whole frame.
#include "BenchRenderer.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/sprites/TSprite.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace OC50;

constexpr uint32_t kWidth = 1280, kHeight = 720;

using qzbench::ThreadCpuSeconds;

struct Scene {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    TSpritePtr root;

    // False when the back end cannot run here.
    bool Start(const char* backend, const qzgpu::Caps* caps = nullptr) {
        return qzbench::StartRenderer(backend, kWidth, kHeight, device, renderer, [&](qzgpu::Device& d) {
            if (auto* null = dynamic_cast<qzgpu::NullDevice*>(&d); null != nullptr && caps != nullptr)
                null->SetCaps(*caps);
        });
    }

    // sprites textured sprites, flat under the root or in 100 groups.
    void Build(int sprites, bool grouped) {
        auto texture = TSurfaceTexture::Create(32, 32, true, 0, true, false);
        std::vector<TColor32> pixels(32 * 32, TColor32(0x80FFA040u));
        texture->GetData()->UploadPixels(32, 32, pixels.data());
        root = TSprite::Create(0);
        const int groups = grouped ? 100 : 1;
        const int perGroup = sprites / groups;
        for (int g = 0; g < groups; ++g) {
            TSpritePtr parent = grouped ? TSprite::Create(g % 3 - 1) : root;
            if (grouped) {
                parent->GetDrawSpec().matrix[2] = TVec3(static_cast<float>(g % 10) * 128, static_cast<float>(g / 10) * 72, 1);
                root->AddChild(parent, true);
            }
            for (int i = 0; i < perGroup; ++i) {
                TSpritePtr sprite = TSprite::Create(i % 5 - 2, texture);
                const int n = grouped ? i : g * perGroup + i;
                sprite->GetDrawSpec().matrix[2] = grouped ? TVec3(static_cast<float>(i % 8) * 16, static_cast<float>(i / 8 % 9) * 8, 1)
                                                          : TVec3(static_cast<float>(n % 40) * 32 + 16,
                                                                  static_cast<float>(n / 40 % 22) * 32 + 16, 1);
                sprite->GetDrawSpec().alpha = 0.75f;
                parent->AddChild(sprite, true);
            }
            parent->SortChildren();
        }
        root->SortChildren();
    }

    void Frame() {
        renderer->BeginDraw();
        renderer->Begin2d();
        root->Draw(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
        renderer->End2d();
        renderer->EndDraw(1);
    }

    ~Scene() {
        root.reset();
        qzbench::StopRenderer(renderer);
    }
};

// The draw calls of one frame of the tree, on the null device with the given capabilities.
double DrawCallsPerFrame(int sprites, bool grouped, const qzgpu::Caps* caps) {
    Scene scene;
    if (!scene.Start("null", caps)) return 0;
    scene.Build(sprites, grouped);
    auto* null = static_cast<qzgpu::NullDevice*>(scene.device.get());
    scene.Frame();
    null->ClearRecord();
    scene.Frame();
    return null->DrawCount();
}

void BM_SpriteTreeFrameGl(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    const bool grouped = state.range(1) != 0;
    qzgpu::Caps caps;
    {
        std::unique_ptr<qzgpu::Device> probe;
        if (qzgpu::Failed(qzgpu::CreateDevice("gl", nullptr, qzgpu::PresentParams{kWidth, kHeight, false, 0}, probe))) {
            state.SkipWithError("no OpenGL context here");
            return;
        }
        caps = probe->GetCaps();
    }
    const double draws = DrawCallsPerFrame(sprites, grouped, &caps);
    Scene scene;
    if (!scene.Start("gl")) {
        state.SkipWithError("no OpenGL context here");
        return;
    }
    scene.Build(sprites, grouped);
    double wall = 0, cpu = 0, processCpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        const double processStart = qzbench::ProcessCpuSeconds();
        scene.Frame();
        scene.device->Present();
        cpu += ThreadCpuSeconds() - cpuStart;
        processCpu += qzbench::ProcessCpuSeconds() - processStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetLabel(grouped ? "100 parents" : "flat");
    state.counters["frame_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
    state.counters["main_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["process_cpu_ms"] = benchmark::Counter(processCpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["draw_calls"] = draws;
    state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpriteTreeFrameGl)
    ->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})
    ->ArgNames({"sprites", "grouped"})->Unit(benchmark::kMillisecond);

void BM_SpriteTreeWalkNull(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    const bool grouped = state.range(1) != 0;
    Scene scene;
    if (!scene.Start("null")) {
        state.SkipWithError("no null device");
        return;
    }
    scene.Build(sprites, grouped);
    auto* null = static_cast<qzgpu::NullDevice*>(scene.device.get());
    null->SetCallRecordLimit(1024);
    for (auto _ : state) scene.Frame();
    null->ClearRecord();
    scene.Frame();
    state.SetLabel(grouped ? "100 parents" : "flat");
    state.counters["draw_calls"] = null->DrawCount();
    state.counters["triangles"] = static_cast<double>(null->PrimitivesDrawn());
    state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpriteTreeWalkNull)
    ->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})
    ->ArgNames({"sprites", "grouped"})->Unit(benchmark::kMicrosecond);

}  // namespace
