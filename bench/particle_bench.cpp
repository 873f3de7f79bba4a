// Particles: a ten-function animation sequence run over 16,384 particle records (evaluations
// and functions per second), and 16,384 particles drawn each frame by the 2D particle renderer
// (soft 32 by 32 texture, scattered, turned, faded) at 1280 by 720. On the gl device (SDL's
// offscreen driver where there is no display) the frame time and the main thread's CPU time per
// frame; on the null device the renderer and the draw cache alone. Both report the renderer's
// draw calls and the draws that reached the device.
#include "BenchRenderer.h"
#include "core/particles/T2dParticleRenderer.h"
#include "core/particles/TParticleCollection.h"
#include "core/particles/TParticleEnvironment.h"
#include "core/particles/TParticleStreamEntry.h"
#include "core/particles/particle_functions.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace OC50;

// Both benchmarks size their pool with this count and take exactly that many records, so a pool is
// full once its setup loop ends.
constexpr int kParticles = 16384;
constexpr uint32_t kWidth = 1280, kHeight = 720;

// The renderer's ten floats, then velocity (2) at 10, age (1) at 12, expiry flag (1) at 13.
constexpr int kFloats = 14;
// The sizes add up to kFloats (2+2+1+4+1+2+1+1 = 14), and their running sums 0, 2, 4, 5, 9, 10,
// 12, 13 are the bases that AnimationSequence reads and writes. A change here has to be carried
// into kFloats, those bases and the count of 8 given to SetMembers.
uint8_t gMemberSizes[] = {2, 2, 1, 4, 1, 2, 1, 1};

// Builds an expression in postfix order: operands are appended first, then the function that takes
// them with its argument count. An argument is a whole value, so a colour of four floats counts as
// one.
class Sequence {
public:
    Sequence& Num(float v) { return Add(std::make_shared<FPush<float>>(v), 0); }
    Sequence& Member(int16_t base, uint16_t size) { return Add(std::make_shared<FGetParticleParam>(base, size), 0); }
    Sequence& Call(const char* name, uint8_t count) {
        ++functions;
        return Add(FindParticleFunctionCreator(TString(name))(), count);
    }
    // Expects the value to be stored to have been appended already; with the base and size added
    // here it makes up the three arguments.
    Sequence& Assign(int base, int size) { return Num(static_cast<float>(base)).Num(static_cast<float>(size)).Call("assign", 3); }
    Sequence& Add(std::shared_ptr<TParticleFunction> f, uint8_t count) {
        TParticleStreamEntry e;
        e.function = std::move(f);
        e.argumentCount = count;
        entries.push_back(e);
        return *this;
    }
    std::vector<TParticleStreamEntry> entries;
    // Counts named calls only, not pushes or member reads: AnimationSequence gives 10 functions in
    // 26 entries.
    int functions = 0;
};

// What a typical effect does each frame, ten functions:
//   pPosition = pPosition + fTimeScale(pVelocity)
//   pAge = pAge + fTimeScale(1)
//   pColor = fAlpha(pColor, fFade(pAge, 1, 2, 0))
//   fExpire(pExpired)
Sequence AnimationSequence() {
    Sequence s;
    s.Member(0, 2).Member(10, 2).Call("fTimeScale", 1).Call("add", 2).Assign(0, 2);
    s.Member(12, 1).Num(1).Call("fTimeScale", 1).Call("add", 2).Assign(12, 1);
    // The colour waits as fAlpha's first argument while fFade takes the four values after it and
    // leaves the second. The age read here is the one the line above has just stored.
    s.Member(5, 4).Member(12, 1).Num(1).Num(2).Num(0).Call("fFade", 4).Call("fAlpha", 2).Assign(5, 4);
    s.Member(13, 1).Call("fExpire", 1);
    return s;
}

void BM_AnimationSequence(benchmark::State& state) {
    const Sequence seq = AnimationSequence();
    // Declared before the pool that is given its pointer, so it is destroyed after it.
    std::vector<float> storage(static_cast<size_t>(kParticles) * kFloats);
    TParticleCollection pool;
    pool.SetCapacity(kParticles, kFloats, storage.data());
    for (int i = 0; i < kParticles; ++i) {
        float* p = pool.TakeFree();
        const float init[kFloats] = {static_cast<float>(i % 1280), static_cast<float>(i % 720), 0, -1, 1, 1, 1, 1, 1, 0,
                                     static_cast<float>(i % 7) - 3, -2, static_cast<float>(i % 100) * 0.01f, 0};
        std::memcpy(p, init, sizeof(init));
        pool.AddLive(p);
    }
    TParticleEnvironment env;
    env.SetMembers(gMemberSizes, 8, kFloats);
    // Records are not reset between iterations, so positions and ages go on from where the last
    // pass left them.
    env.elapsed = 16;
    TParticleList& live = pool.GetLiveList();
    int64_t ended = 0;
    for (auto _ : state) {
        for (auto it = live.Begin(), end = live.End(); !it->Equals(*end); it->Next()) {
            env.SetRecord(*it->Get());
            // One environment serves all the records, so the flag is set again before each run.
            env.alive = true;
            if (!env.Run(seq.entries, nullptr)) ++ended;
        }
    }
    // functions_per_s multiplies by the full length of the sequence, which holds only if no run
    // stopped early.
    if (ended != 0) state.SkipWithError("the sequence ended early");
    state.counters["functions"] = seq.functions;
    state.counters["entries"] = static_cast<double>(seq.entries.size());
    state.counters["evaluations_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kParticles, benchmark::Counter::kIsRate);
    state.counters["functions_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kParticles * seq.functions, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnimationSequence)->Unit(benchmark::kMillisecond);

struct Scene {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    std::unique_ptr<T2dParticleRenderer> particles;
    TParticleCollection pool;

    bool Start(const char* backend) { return qzbench::StartRenderer(backend, kWidth, kHeight, device, renderer); }

    void Build() {
        auto texture = TSurfaceTexture::Create(32, 32, true, 0, true, false);
        std::vector<TColor32> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // 15.5 is the middle of pixels 0 to 31. Pixel (15, 15) lies 0.707 away, so d is
                // 0.044 and alpha 243; a corner has d = 1.37, and the clamp keeps its negative
                // result from being cast to an unsigned byte.
                const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 16.0f;
                pixels[y * 32 + x] = TColor32(255, 255, 255, static_cast<uint8_t>(255.0f * std::fmax(0.0f, 1.0f - d)));
            }
        texture->GetData()->UploadPixels(32, 32, pixels.data());
        particles = std::make_unique<T2dParticleRenderer>();
        particles->SetTexture(texture);
        pool.SetCapacity(kParticles, 10, nullptr);
        for (int i = 0; i < kParticles; ++i) {
            float* p = pool.TakeFree();
            const float turn = static_cast<float>(i) * 0.01f;
            // Only the ten floats the renderer reads. Record 100 lands at (1140, 460); the
            // direction is a unit vector, starting at (0, -1) for no turn; sizes run from 0.5 to
            // 1.25 and alpha from 0 to 0.9, so one particle in ten is fully transparent.
            const float init[10] = {static_cast<float>((i * 37) % 1280), static_cast<float>((i * 91) % 720), std::sin(turn),
                                    -std::cos(turn), 0.5f + static_cast<float>(i % 4) * 0.25f, 1, 0.6f, 0.2f,
                                    static_cast<float>(i % 10) * 0.1f, 0};
            std::memcpy(p, init, sizeof(init));
            pool.AddLive(p);
        }
    }

    // Stops short of presenting, which the caller does on the gl device only.
    void Frame() {
        renderer->BeginDraw();
        renderer->Begin2d();
        particles->Draw(TVec3(0, 0, 0), 1.0f, &pool.GetLiveList(), pool.GetCapacity());
        renderer->End2d();
        renderer->EndDraw(1);
    }

    ~Scene() {
        // Members are destroyed after this body, which would be after the renderer has stopped, so
        // the particle renderer is released by hand first.
        particles.reset();
        qzbench::StopRenderer(renderer);
    }
};

void BM_ParticlesFrame(benchmark::State& state, const char* backend) {
    Scene scene;
    if (!scene.Start(backend)) {
        state.SkipWithError("this device cannot run here");
        return;
    }
    scene.Build();
    // Null on the gl device; this pointer decides below whether to present or to read the recorded
    // counts.
    auto* null = dynamic_cast<qzgpu::NullDevice*>(scene.device.get());
    if (null != nullptr) null->SetCallRecordLimit(1024);
    double wall = 0, cpu = 0, processCpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = qzbench::ThreadCpuSeconds();
        const double processStart = qzbench::ProcessCpuSeconds();
        scene.Frame();
        if (null == nullptr) scene.device->Present();
        cpu += qzbench::ThreadCpuSeconds() - cpuStart;
        processCpu += qzbench::ProcessCpuSeconds() - processStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The sums are in seconds and kAvgIterations divides by the iteration count: 2 s over 1,000
    // frames reports 2 ms.
    state.counters["frame_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
    state.counters["main_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["process_cpu_ms"] = benchmark::Counter(processCpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["renderer_draws"] = scene.particles->GetLastDrawCalls();
    if (null != nullptr) {
        // The record is cleared and one more frame drawn after the timed loop, so the counts are
        // for a single frame and add nothing to the timings.
        null->ClearRecord();
        scene.Frame();
        state.counters["device_draws"] = null->DrawCount();
        state.counters["triangles"] = static_cast<double>(null->PrimitivesDrawn());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK_CAPTURE(BM_ParticlesFrame, gl, "gl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParticlesFrame, null, "null")->Unit(benchmark::kMillisecond);

}  // namespace
