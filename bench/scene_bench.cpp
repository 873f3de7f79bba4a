// Model files: loading a 2 MB scene container, and 200 lookups by name in a loaded one.
#include "core/3d/o3dfile.pb.h"
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TO3dFile.h"
#include "core/3d/scene/o3d_convert.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/TVec3.h"
#include "core/foundation/file_map.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace OC50;

namespace {

// 200 meshes of 300 vertices and indices each: about 2 MB on the wire.
std::string SceneBenchFile() {
    OcProtoBuf::O3dFile file;
    for (int m = 0; m < 200; ++m) {
        OcProtoBuf::Mesh& mesh = *file.add_meshes();
        mesh.set_name("mesh" + std::to_string(m));
        for (int v = 0; v < 300; ++v) {
            OcProtoBuf::Vertex& vertex = *mesh.add_vertices();
            ToMessage(TVec3(static_cast<float>(v), static_cast<float>(m), 1.5f), *vertex.mutable_position());
            ToMessage(TVec3(0, 0, 1), *vertex.mutable_normal());
            mesh.add_indices(static_cast<uint32_t>(v));
        }
    }
    return file.SerializeAsString();
}

struct SceneBenchSetup {
    TAssetManager manager;
    std::string bytes = SceneBenchFile();
    SceneBenchSetup() {
        manager.Update();
        RegisterMemoryFile("bench/scene.o3d", bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    ~SceneBenchSetup() {
        ShutdownFileSystem();
        manager.GetLoader()->Join();
        manager.Update();
    }
};

void BM_LoadSceneFile(benchmark::State& state) {
    SceneBenchSetup setup;
    for (auto _ : state) {
        auto container = std::make_shared<TO3dFile>(TString("bench/scene.o3d"));
        benchmark::DoNotOptimize(container->DoLoad());
        state.PauseTiming();
        container.reset();
        setup.manager.Update();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(setup.bytes.size()));
}

void BM_LookUpSceneObjects(benchmark::State& state) {
    SceneBenchSetup setup;
    const std::shared_ptr<TContainerFile> container = TContainerFile::CreateFromFile("bench/scene.o3d", true);
    TString names[200];
    for (int i = 0; i < 200; ++i) names[i] = TString(("mesh" + std::to_string(199 - i)).c_str());
    for (auto _ : state) {
        for (const TString& name : names) benchmark::DoNotOptimize(container->FindObject(name));
    }
}

}  // namespace

BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpSceneObjects)->Unit(benchmark::kMicrosecond);
