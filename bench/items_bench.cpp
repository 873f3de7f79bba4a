// The level's item holder with 500 items lying in a grid, as one frame of the level session
// drives it: the hover test with a pointer that moves over them (fruits: highlighted, never
// collected), then the update, in which every item ages and pulses. The item configuration is a
// file of the file map, read by the resource manager as at start-up; no textures.
#include "core/foundation/file_map.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"

#include <benchmark/benchmark.h>

namespace {

// Long lives, pulsing from the start.
const char kBenchItemConfig[] =
    "<root><lvl1 bbox='-24,-24;24,-24;24,24;-24,24' hl_alpha='0.6' live_time='1e9' time_to_blink='2e9'/></root>";

void BM_ItemHolderHoverAndUpdate500(benchmark::State& state) {
    OC50::RegisterMemoryFile("config/world01/o_item.xml", kBenchItemConfig, sizeof kBenchItemConfig - 1);
    TSpriteHolder::Create();
    TResourceManager::Create();
    {
        TItemHolder items;
        for (int i = 0; i < 500; ++i)
            items.AddItem(TItem::kFruit1, false, OC50::TVec2(float(20 + 40 * (i % 25)), float(20 + 36 * (i / 25))));
        int frame = 0;
        for (auto _ : state) {
            TGlobals::GetInstance()->UpdateTimers();
            const OC50::TVec2 pointer(float(frame * 7 % 1024), float(frame * 5 % 768));
            benchmark::DoNotOptimize(items.UpdateHover(pointer));
            items.Update();
            ++frame;
        }
        state.SetItemsProcessed(state.iterations() * 500);
        // 500 when every item lived through the run.
        state.counters["held"] = double(items.GetItems().size());
    }
    TResourceManager::Destroy();
    TSpriteHolder::Destroy();
}
BENCHMARK(BM_ItemHolderHoverAndUpdate500)->Unit(benchmark::kMicrosecond);

} // namespace
