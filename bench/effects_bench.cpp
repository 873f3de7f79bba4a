// 200 effect sprites, each with two parts made by its script through "CreateFx", stepped by the
// shared effect task and drawn through the sprite tree on the null device, as microseconds per
// frame of 15 ms (one 12 ms step for every one of the 600 scripts each frame).
#include "BenchRenderer.h"
#include "core/foundation/TTaskList.h"
#include "core/foundation/file_map.h"
#include "core/sprites/TSprite.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "platform/os/os_clock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kEffects = 200;

// Parts that keep about 40 particles each alive for good.
const char* const kPartScript =
    "pAge = Allocate(1)\n"
    "RequireVelocity()\n"
    "SetNumParticles(64)\n"
    "SetBlendMode(kBlendAdditiveAlpha)\n"
    "pPosition:Init(dLocus)\n"
    "pVelocity:Init(f2dRadius(fRange(40, 120)))\n"
    "pScale:Init(fRange(0.5, 1))\n"
    "pAge:Init(0)\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pAge:Anim(pAge + fAge())\n"
    "pColor:Anim(fFade(pAge, Color(1, 1, 1, 1), 250, Color(1, 0.5, 0, 0.5), 500, Color(1, 0, 0, 0)))\n"
    "Anim(fExpire(fLess(500, pAge)))\n"
    "local generator = NewParticleGenerator()\n"
    "function Update(seconds) CreateParticles(generator(80, seconds * 1000)) end\n";
// Each top script asks for the part twice, the second time with an offset, so one effect comes to
// three running scripts.
const char* const kTopScript = "CreateFx({ spec = 'part' })\nCreateFx({ spec = 'part', x = 6, y = -4 })\n";

// The time the whole benchmark runs on. Only the frame lambda advances it, so the effects age by
// the same amount per frame however long a frame really takes.
std::atomic<uint64_t> gBenchNow{1000};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_EffectSpritesFrame(benchmark::State& state) {
    std::unique_ptr<qzgpu::Device> device;
    OC50::TRenderer* renderer = nullptr;
    // This comes before any global state is changed, so the early return has nothing to undo.
    if (!qzbench::StartRenderer("null", 1024, 768, device, renderer)) {
        state.SkipWithError("no null device");
        return;
    }
    // The length is passed without the terminating zero.
    OC50::RegisterMemoryFile("fx/bench.lua", kTopScript, static_cast<unsigned>(std::char_traits<char>::length(kTopScript)));
    OC50::RegisterMemoryFile("fx/bench/part.lua", kPartScript, static_cast<unsigned>(std::char_traits<char>::length(kPartScript)));
    qzos::SetMonotonicSource([] { return gBenchNow.load(); });
    OC50::TTaskList tasks;
    // The shared effect task needs a list to run in, as no platform supplies one here; it is set
    // before the first effect is created.
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(&tasks);
    double stepUs = 0, drawUs = 0;
    {
        OC50::TSpritePtr root = OC50::TSprite::Create(0);
        std::vector<TFxSpritePtr> effects;
        for (int i = 0; i < kEffects; ++i) {
            TFxSpritePtr effect = effects.emplace_back(TFxSprite::Create(0, "bench"));
            // A grid of 20 columns by 10 rows: effect 25 is in column 5 of row 1, at (280, 124).
            // The last one lands at (952, 636), inside the 1024 by 768 area.
            effect->GetDrawSpec().matrix[2] = OC50::TVec3(static_cast<float>(40 + (i % 20) * 48), static_cast<float>(60 + (i / 20) * 64), 1);
            root->AddChild(effect);
        }
        auto frame = [&](bool timed) {
            // The clock moves before the tasks run, so that this frame's step finds a full period
            // elapsed.
            gBenchNow += TFxSpriteAnimTask::kPeriodMs;
            auto start = std::chrono::steady_clock::now();
            tasks.RunAll(0);
            // Warm-up frames do the same work but stay out of the sums, which are later divided by
            // the measured iterations alone.
            if (timed) stepUs += Since(start);
            start = std::chrono::steady_clock::now();
            if (renderer->BeginDraw()) {
                if (renderer->Begin2d()) {
                    root->Draw(OC50::TDrawSpec(), -1);
                    renderer->End2d();
                }
                renderer->EndDraw(0);
            }
            if (timed) drawUs += Since(start);
        };
        // Until the parts are full.
        for (int i = 0; i < 60; ++i) frame(false);
        const size_t running = TFxSpriteAnimTask::Peek() ? TFxSpriteAnimTask::Peek()->GetEffects().size() : 0;
        // 200 effects with their two parts make 600. There is no return here: a skipped state runs
        // no iterations, and control still reaches the teardown below.
        if (running != 3 * kEffects) state.SkipWithError("the effects did not all load");
        for (auto _ : state) frame(true);
        int particles = 0;
        for (const TFxSpritePtr& effect : effects) particles += effect->CountParticles();
        state.counters["effect_scripts"] = static_cast<double>(running);
        // With 400 parts of about 40 particles each, this should be near 16,000.
        state.counters["live_particles"] = particles;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["step_us"] = stepUs / frames;
    state.counters["draw_us"] = drawUs / frames;
    // The sprites went with the scope above; the task is now detached from the list before the
    // list deletes what it holds.
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(nullptr);
    tasks.DeleteAll();
    qzos::SetMonotonicSource({});
    OC50::ShutdownFileSystem();
    qzbench::StopRenderer(renderer);
}
BENCHMARK(BM_EffectSpritesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
