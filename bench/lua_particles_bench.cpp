// One particle effect with 1,000 and 16,384 live particles: each frame's Lua update, the native
// animation of every particle and the draw on the null device, as microseconds per frame.
#include "BenchRenderer.h"
#include "core/foundation/TVec3.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/particles/TParticleCollection.h"
#include "core/windows/TScript.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

// The sample effect's members and expressions, with particles that never expire.
std::string EffectScript(int particles) {
    // The same count sizes the pool and creates the particles, so the pool is full before the
    // first frame. Update multiplies its argument by 0, so the Lua call still reaches
    // CreateParticles each frame but asks for none, and the live count holds.
    return "pAge = Allocate(1)\n"
           "RequireVelocity()\n"
           "SetNumParticles(" + std::to_string(particles) + ")\n"
           "SetBlendMode(kBlendAdditiveAlpha)\n"
           "pPosition:Init(f2dRadius(fRange(0, 50)))\n"
           "pVelocity:Init(f2dRadius(fRange(20, 80)) + Vec2(0, -40))\n"
           "pScale:Init(fRange(0.5, 1))\n"
           "pFrame:Init(fRange(0, 3.99))\n"
           "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
           "pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 30)))\n"
           "pAge:Anim(pAge + fAge())\n"
           "pColor:Anim(fFade(pAge, Color(1, 1, 0.8, 1), 1000, Color(1, 0.5, 0, 0.5), 1000000, Color(1, 0, 0, 0)))\n"
           "Anim(fExpire(fLess(1e9, pAge)))\n"
           "CreateParticles(" + std::to_string(particles) + ")\n"
           "function Update(seconds) CreateParticles(seconds * 0) end\n";
}

// The double-based duration keeps fractions of a microsecond, which whole ticks would drop from
// short phases.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_LuaParticleFrame(benchmark::State& state) {
    const int particles = static_cast<int>(state.range(0));
    std::unique_ptr<qzgpu::Device> device;
    OC50::TRenderer* renderer = nullptr;
    if (!qzbench::StartRenderer("null", 1024, 768, device, renderer)) {
        state.SkipWithError("no null device");
        return;
    }
    double luaUs = 0, animUs = 0, drawUs = 0;
    {
        // The inner block destroys the particle system before StopRenderer runs below.
        OC50::TLuaParticleSystem system(nullptr);
        system.LoadScript(EffectScript(particles).c_str());
        // There is no return here: after SkipWithError the loop body does not run, and control
        // still reaches the teardown.
        if (system.GetCollection()->GetCount() != particles) state.SkipWithError("the effect did not fill its pool");
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            // The step is fixed, not measured, so a slow frame does not change the next one's
            // work. Passing the script as a string each frame puts its handling inside
            // lua_update_us.
            system.GetScript()->DoLuaString("Update(0.016000);");
            luaUs += Since(start);
            start = std::chrono::steady_clock::now();
            system.AnimateParticles(16);
            animUs += Since(start);
            start = std::chrono::steady_clock::now();
            // End2d and EndDraw run only when their matching begin succeeded. A refused begin
            // still adds its time to drawUs, with less work behind it.
            if (renderer->BeginDraw()) {
                if (renderer->Begin2d()) {
                    system.Draw(OC50::TVec3(512, 384, 0));
                    renderer->End2d();
                }
                renderer->EndDraw(0);
            }
            drawUs += Since(start);
        }
        state.counters["live"] = system.GetCollection()->GetCount();
    }
    // The three sums cover all iterations, so dividing by the count gives a mean: 50,000 us over
    // 200 frames reports 250.
    const double frames = static_cast<double>(state.iterations());
    state.counters["lua_update_us"] = luaUs / frames;
    state.counters["animation_us"] = animUs / frames;
    state.counters["draw_us"] = drawUs / frames;
    // kIsRate divides the total by the elapsed time: 1000 particles over 200 frames in 0.5 s gives
    // 400,000 per second.
    state.counters["particles_per_s"] = benchmark::Counter(static_cast<double>(particles) * frames, benchmark::Counter::kIsRate);
    qzbench::StopRenderer(renderer);
}
BENCHMARK(BM_LuaParticleFrame)->Arg(1000)->Arg(16384)->Unit(benchmark::kMicrosecond);

}  // namespace
