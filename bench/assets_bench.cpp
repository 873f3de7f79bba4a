// The background loader: how long a waited load takes, and how many queued loads it runs.
#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace OC50;

namespace {

class BenchAsset : public TAsset {
public:
    explicit BenchAsset(int loadUs) : m_loadUs(loadUs) {}
    bool DoLoad() override {
        if (m_loadUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(m_loadUs));
        return true;
    }

private:
    int m_loadUs;
};

// A manager with its loader, shut down the way the platform does.
struct Loader {
    TAssetManager manager;
    Loader() { manager.Update(); }
    ~Loader() {
        manager.GetLoader()->Join();
        manager.Update();
    }
    void WaitFor(const std::vector<std::shared_ptr<TAsset>>& assets) {
        for (const auto& asset : assets) {
            while (asset->GetLoadState() == TAsset::kNotLoaded) {
                manager.Update();
                std::this_thread::yield();
            }
        }
        manager.Update();
    }
};

// A waited load with range(0) background jobs (1 ms each) queued ahead of it.
void BM_LoadNowLatency(benchmark::State& state) {
    Loader loader;
    const int ahead = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<TAsset>> background;
    for (auto _ : state) {
        state.PauseTiming();
        background.clear();
        for (int i = 0; i < ahead; ++i) {
            background.push_back(std::make_shared<BenchAsset>(1000));
            background.back()->RequestLoad(false);
        }
        auto wanted = std::make_shared<BenchAsset>(0);
        state.ResumeTiming();
        wanted->LoadNow();
        benchmark::DoNotOptimize(wanted->GetLoadState());
        state.PauseTiming();
        loader.WaitFor(background);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadNowLatency)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0) queued loads that take no time, from the first request to the last one finished.
void BM_QueuedThroughput(benchmark::State& state) {
    Loader loader;
    const int count = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<TAsset>> assets;
    for (auto _ : state) {
        state.PauseTiming();
        assets.clear();
        for (int i = 0; i < count; ++i) assets.push_back(std::make_shared<BenchAsset>(0));
        state.ResumeTiming();
        for (const auto& asset : assets) asset->RequestLoad(false);
        loader.WaitFor(assets);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueuedThroughput)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
