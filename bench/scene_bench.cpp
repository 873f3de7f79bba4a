// Model files: loading o3dgen's 2 MB scene file from disk, and 200 lookups by name in a loaded
// one.
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TO3dFile.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TLoader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace OC50;

namespace {

// 200 meshes of 210 vertices and indices each, named "mesh0" to "mesh199"; a raw path.
const TString kSceneBenchFile = TString("::") + TString(QZ_O3D_TESTDATA_DIR) + TString("/bench.o3d");

struct SceneBenchSetup {
    TAssetManager manager;
    SceneBenchSetup() { manager.Update(); }
    ~SceneBenchSetup() {
        manager.GetLoader()->Join();
        manager.Update();
    }
};

void BM_LoadSceneFile(benchmark::State& state) {
    SceneBenchSetup setup;
    for (auto _ : state) {
        auto container = std::make_shared<TO3dFile>(kSceneBenchFile);
        if (!container->DoLoad()) {
            state.SkipWithError("no bench.o3d: build the target o3d_test_files");
            break;
        }
        state.PauseTiming();
        container.reset();
        setup.manager.Update();
        state.ResumeTiming();
    }
    TFile file;
    const long size = file.Open(kSceneBenchFile, 0) ? file.GetSize() : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_LookUpSceneObjects(benchmark::State& state) {
    SceneBenchSetup setup;
    const std::shared_ptr<TContainerFile> container = TContainerFile::CreateFromFile(kSceneBenchFile, true);
    if (!container || container->GetMeshes().Size() != 200) {
        state.SkipWithError("no bench.o3d: build the target o3d_test_files");
        return;
    }
    TString names[200];
    for (int i = 0; i < 200; ++i) names[i] = TString(("mesh" + std::to_string(199 - i)).c_str());
    for (auto _ : state) {
        for (const TString& name : names) benchmark::DoNotOptimize(container->FindObject(name));
    }
}

}  // namespace

BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpSceneObjects)->Unit(benchmark::kMicrosecond);
