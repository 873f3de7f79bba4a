// The level's effect holder, one frame of 16 ms as the level session steps it: 100 collected
// coins in slow flight, each leaving a ghost a frame (with their rising values and images while
// those last), the goal's, the time-up and a task's banner (a text, a particle part and a
// stretching ribbon each) and five rockets rising. The parameters are a file of the file map, read
// by the resource manager as at start-up; no textures, nothing drawn.
#include "core/foundation/TTaskList.h"
#include "core/foundation/file_map.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/level/TLevelTask.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "platform/os/os_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>

namespace {

// Flights that take minutes, banners that stand for days, rockets that never reach their height.
const char kBenchFxParams[] =
    "<effects>"
    "<positions money_item_end_pos='900,30'/>"
    "<text_item_collect font='' w='120' h='28' size='20' color='255,255,255'/>"
    "<fx_item_collect speed='0.5' start_scale='1' end_scale='0.6' steepness='0.25' angle_per_sec='6'"
    " moutin_delay='0'/>"
    "<fx_fireworks01><rocket height='1e9' speed='0.01' amplitude='10' period='12' effect='fx/bench_fx.lua'/>"
    "<fireworks><a effect='fx/bench_fx.lua'/></fireworks></fx_fireworks01>"
    "<fx_goal_completed><static_text label='x' duration='1e6'/><particles script='fx/bench_fx.lua' duration='1e6'/>"
    "<stretching_sprite stretch_speed='100,100' stretch_delay='1e6' start_scale='0.5,0.5' duration='1e6'/>"
    "</fx_goal_completed>"
    "<fx_level_time_is_up><static_text label='x' duration='1e6'/><particles script='fx/bench_fx.lua' duration='1e6'/>"
    "<stretching_sprite stretch_speed='100,100' stretch_delay='1e6' start_scale='0.5,0.5' duration='1e6'/>"
    "</fx_level_time_is_up>"
    "<fx_task_completed><static_text label='x' duration='1e6'/><particles script='fx/bench_fx.lua' duration='1e6'/>"
    "<stretching_sprite stretch_speed='100,100' stretch_delay='1e6' start_scale='0.5,0.5' duration='1e6'/>"
    "</fx_task_completed>"
    "</effects>";
const char kBenchFxScript[] = "function Update(seconds) end\n";

std::atomic<uint64_t> gHolderBenchNow{1000};

void BM_EffectHolderUpdate(benchmark::State& state) {
    OC50::RegisterMemoryFile("config/fx_params.xml", kBenchFxParams, sizeof kBenchFxParams - 1);
    OC50::RegisterMemoryFile("fx/bench_fx.lua", kBenchFxScript, sizeof kBenchFxScript - 1);
    qzos::SetMonotonicSource([] { return gHolderBenchNow.load(); });
    OC50::TTaskList tasks;
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(&tasks);
    TSpriteHolder::Create();
    TResourceManager::Create();
    TGlobals::GetInstance()->UpdateTimers();
    {
        TEffectHolder holder;
        for (int i = 0; i < 100; ++i)
            holder.AddItemCollectFx(0x2000, 1, OC50::TVec2(float(10 * i), 700.0f), 0.0f);
        holder.AddGoalCompletedFx();
        holder.AddTimeIsUpFx();
        // A kind of no cost: the banner without piasters.
        holder.AddTaskCompletedFx(OC50::TVec2(512, 384), TLevelTask(-1, 1, 1, true));
        for (int i = 0; i < 5; ++i)
            holder.AddFireworksFx(OC50::TVec2(float(200 + 150 * i), 600.0f), 1);
        size_t most = 0;
        for (auto _ : state) {
            gHolderBenchNow += 16;
            TGlobals::GetInstance()->UpdateTimers();
            holder.Update();
            most = std::max(most, holder.GetEffects().size());
        }
        // Coins, ghosts, two banners and the rockets in the list; the goal's in its slot.
        state.counters["effects_held"] = double(holder.GetEffects().size());
        state.counters["most_held"] = double(most);
    }
    TResourceManager::Destroy();
    TSpriteHolder::Destroy();
    TFxSpriteAnimTask::SetTaskListWithoutPlatform(nullptr);
    tasks.DeleteAll();
    qzos::SetMonotonicSource({});
    OC50::ShutdownFileSystem();
}
BENCHMARK(BM_EffectHolderUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
