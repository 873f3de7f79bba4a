// Textures: a lock and unlock of a 1024 by 1024 texture in place (A8R8G8B8) and through the
// conversion copy (R5G6B5); 1,000 proxies of one page drawn in one frame (with the texture binds
// it takes); and frames of alpha-blended 32 by 32 textured quads at 1280 by 720 drawn through the
// textures' own Draw on the gl device (SDL's offscreen driver where there is no display), with the
// frame time and the main thread's CPU time per frame as counters.
#include "BenchRenderer.h"
#include "core/foundation/TAssetManager.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace OC50;

using qzbench::ThreadCpuSeconds;

// Owns the device and the asset manager around the renderer of one benchmark. The destructor's
// body runs before the members are destroyed, so the renderer stops while both still exist. It
// also runs after a failed Start, when renderer may still be null.
struct Scene {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    TAssetManager assets;

    // False when the back end cannot run here.
    bool Start(const char* backend, uint32_t width, uint32_t height,
               std::initializer_list<qzgpu::Format> refused = {}) {
        // The cast gives null for any other device, so refused formats have an effect on the null
        // device alone.
        return qzbench::StartRenderer(backend, width, height, device, renderer, [&](qzgpu::Device& d) {
            if (auto* null = dynamic_cast<qzgpu::NullDevice*>(&d))
                for (qzgpu::Format f : refused) null->RefuseTextureFormat(f);
        });
    }
    ~Scene() { qzbench::StopRenderer(renderer); }
};

// Argument 0 measures the alpha texture, argument 1 the opaque one that has to fall back to
// sixteen bits.
void BM_LockUnlock1024(benchmark::State& state) {
    const bool sixteenBit = state.range(0) != 0;
    Scene scene;
    // Both branches spell out the list type because a bare braced list cannot be an operand of the
    // conditional operator.
    if (!scene.Start("null", 1024, 768,
                     sixteenBit ? std::initializer_list<qzgpu::Format>{qzgpu::Format::X8R8G8B8}
                                : std::initializer_list<qzgpu::Format>{})) {
        state.SkipWithError("no device");
        return;
    }
    // Opaque textures take R5G6B5 once X8R8G8B8 is refused; alpha ones A8R8G8B8.
    auto texture = TSurfaceTexture::Create(1024, 1024, !sixteenBit, 0, true, true);
    if (!texture) {
        state.SkipWithError("no texture");
        return;
    }
    // The label names the format the device really gave, which shows whether the fallback took
    // place.
    state.SetLabel(qzgpu::FormatName(texture->GetDeviceTexture()->GetFormat()));
    void* bits = nullptr;
    int pitch = 0;
    for (auto _ : state) {
        texture->Lock(&bits, &pitch, 0);
        // Changes one pixel only, so the time is that of the lock and unlock and not of filling
        // the texture. The pointer is used only between the two calls, and each iteration fetches
        // it anew.
        static_cast<uint32_t*>(bits)[0] ^= 1;
        texture->Unlock();
    }
    // Counts four bytes a pixel for both formats, 4,194,304 an iteration, so the two rates compare
    // like the times.
    state.SetBytesProcessed(state.iterations() * int64_t{1024} * 1024 * 4);
}
BENCHMARK(BM_LockUnlock1024)->Arg(0)->Arg(1)->ArgName("r5g6b5");

// The proxies are made before the timed loop; an iteration is one whole frame that draws each of
// them once.
void BM_ThousandProxiesOfOnePage(benchmark::State& state) {
    Scene scene;
    if (!scene.Start("null", 1024, 768)) {
        state.SkipWithError("no device");
        return;
    }
    auto page = TSurfaceTexture::Create(1024, 1024, true, 0, true, true);
    std::vector<std::shared_ptr<TProxyTexture>> proxies;
    for (int i = 0; i < 1000; ++i) {
        // Cuts the page into 32 by 32 cells, 32 to a row. The last, i = 999, starts at x = 224, y
        // = 992 and ends at y = 1024, just inside the page.
        const int x = (i % 32) * 32, y = (i / 32) * 32;
        proxies.push_back(TProxyTexture::Create(TString::Format(TString("proxy%d.png"), i), TRect(x, y, x + 32, y + 32),
                                                page, (i & 1) != 0));
    }
    auto* null = static_cast<qzgpu::NullDevice*>(scene.device.get());
    TRenderer& renderer = *scene.renderer;
    uint32_t binds = 0, draws = 0;
    for (auto _ : state) {
        // The device's counts run on from frame to frame, so each frame takes the difference.
        // After the loop binds and draws hold the last frame's values, not an average.
        const uint32_t bindsBefore = null->CallCount(qzgpu::CallKind::SetTexture);
        const uint32_t drawsBefore = null->DrawCount();
        renderer.BeginDraw();
        renderer.Begin2d();
        // Forty to a row, 25 pixels apart: the last one lands at 975, 600, within the 1024 by 768
        // screen.
        for (int i = 0; i < 1000; ++i)
            proxies[i]->Draw(TDrawSpec(TVec2(static_cast<float>(i % 40) * 25, static_cast<float>(i / 40) * 25), 1, 1, 0));
        renderer.End2d();
        renderer.EndDraw(1);
        binds = null->CallCount(qzgpu::CallKind::SetTexture) - bindsBefore;
        draws = null->DrawCount() - drawsBefore;
    }
    state.counters["binds"] = binds;
    state.counters["draws"] = draws;
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandProxiesOfOnePage);

// Draws the quads one by one through the texture and sums three clocks over the frames. Texture
// creation and upload stay outside the timed loop.
void BM_GlTexturedQuadFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.Start("gl", 1280, 720)) {
        state.SkipWithError("no OpenGL context here");
        return;
    }
    auto texture = TSurfaceTexture::Create(32, 32, true, 0, true, false);
    std::vector<TColor32> pixels(32 * 32, TColor32(0x80FFA040u));
    texture->GetData()->UploadPixels(32, 32, pixels.data());
    const int quads = static_cast<int>(state.range(0));
    TRenderer& renderer = *scene.renderer;
    double wall = 0, cpu = 0, processCpu = 0;
    for (auto _ : state) {
        // The wall clock is read first here and last below, so its span encloses both CPU
        // measurements.
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        const double processStart = qzbench::ProcessCpuSeconds();
        renderer.BeginDraw();
        renderer.Begin2d();
        for (int i = 0; i < quads; ++i) {
            // The grid has 40 columns and 22 rows, so after 880 quads it starts again at the top:
            // quad 880 lies on quad 0. Larger counts therefore add overdraw, about 11 layers for
            // 10,000 quads and 34 for 30,000.
            const float x = static_cast<float>(i % 40) * 32 + 16, y = static_cast<float>(i / 40 % 22) * 32 + 16;
            texture->Draw(TDrawSpec(TVec2(x, y), 0.75f, 1, 0));
        }
        renderer.End2d();
        renderer.EndDraw(1);
        // Presenting is part of the measured frame, so any wait in it shows in the wall time.
        scene.device->Present();
        cpu += ThreadCpuSeconds() - cpuStart;
        processCpu += qzbench::ProcessCpuSeconds() - processStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The sums are in seconds; kAvgIterations divides them by the iterations, so 2 seconds over
    // 100 frames reads as 20 ms. The process figure also includes CPU time of threads other than
    // this one.
    state.counters["frame_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
    state.counters["main_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["process_cpu_ms"] = benchmark::Counter(processCpu * 1000, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_GlTexturedQuadFrame)->Arg(1000)->Arg(10000)->Arg(30000)->ArgName("quads")->Unit(benchmark::kMillisecond);

}  // namespace
