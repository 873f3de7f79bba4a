// The mini-game's object holder with 20 and with 256 fruits (one wave), as one frame of the
// session drives it: the hover test with a pointer that moves over them, then the update, in
// which every fruit steps. The fruits hang still (no speed, no gravity) over a wide screen, so the
// same number is measured throughout; a wave is thrown again should they go. The configuration is
// files of the file map read by the resource manager as at start-up; no textures.
#include "core/foundation/file_map.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/minigame/TMiniGameObjectHolder.h"

#include <benchmark/benchmark.h>

namespace {

const char kBenchMgObject[] = "<object bbox='-24,-24;24,-24;24,24;-24,24' hl_alpha='0.6' layer='100' "
                              "margin_left='-1e9' margin_right='1e9' margin_bottom='1e9'/>";
const char kBenchMgEmitters[] =
    "<root><left><p position='100,300'/><p position='200,400'/></left><right><p position='900,300'/></right>"
    "<bottom><p position='500,600'/><p position='600,500'/></bottom><focus_points><p position='512,384'/>"
    "</focus_points></root>";
const char kBenchMgLevels[] = "<levels><level01 goal_type='1'/></levels>";

void BM_MiniGameHolderHoverAndUpdate(benchmark::State& state) {
    const int fruits = int(state.range(0));
    OC50::RegisterMemoryFile("config/minigame/object.xml", kBenchMgObject, sizeof kBenchMgObject - 1);
    OC50::RegisterMemoryFile("config/minigame/emitters.xml", kBenchMgEmitters, sizeof kBenchMgEmitters - 1);
    OC50::RegisterMemoryFile("minigame/levels.xml", kBenchMgLevels, sizeof kBenchMgLevels - 1);
    TSpriteHolder::Create();
    TResourceManager::Create();
    {
        TMiniGameObjectHolder holder;
        int frame = 0;
        for (auto _ : state) {
            if (holder.IsEmpty())
                holder.EmitWave(1, fruits / 5, fruits);
            TGlobals::GetInstance()->UpdateTimers();
            const OC50::TPoint pointer(frame * 7 % 1024, frame * 5 % 768);
            benchmark::DoNotOptimize(holder.UpdateHover(pointer));
            holder.Update();
            ++frame;
        }
        state.SetItemsProcessed(state.iterations() * fruits);
        state.counters["held"] = double(holder.GetObjects().size());
    }
    TResourceManager::Destroy();
    TSpriteHolder::Destroy();
}
BENCHMARK(BM_MiniGameHolderHoverAndUpdate)->Arg(20)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
