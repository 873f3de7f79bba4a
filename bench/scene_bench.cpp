// Model files: loading o3dgen's 2 MB scene file from disk, and 200 lookups by name in a loaded
// one. Collada documents: loading one of 50,000 triangles.
#include "core/3d/scene/TContainerFile.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TMesh.h"
#include "core/3d/scene/TO3dFile.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/foundation/TLoader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace OC50;

namespace {

// 200 meshes of 210 vertices and indices each, named "mesh0" to "mesh199"; a raw path.
const TString kSceneBenchFile = TString("::") + TString(QZ_O3D_TESTDATA_DIR) + TString("/bench.o3d");

// Keeps the asset manager alive around a benchmark. Each benchmark declares it first, so the
// containers made afterwards are released while the manager still exists.
struct SceneBenchSetup {
    TAssetManager manager;
    SceneBenchSetup() { manager.Update(); }
    // The body runs before the manager member is destroyed, so both calls still have a live
    // manager. The loader is joined first, which puts the last update after the loader's end.
    ~SceneBenchSetup() {
        manager.GetLoader()->Join();
        manager.Update();
    }
};

// Calls DoLoad directly on a new container each time round, so the timed part is construction and
// load.
void BM_LoadSceneFile(benchmark::State& state) {
    SceneBenchSetup setup;
    for (auto _ : state) {
        auto container = std::make_shared<TO3dFile>(kSceneBenchFile);
        if (!container->DoLoad()) {
            state.SkipWithError("no bench.o3d: build the target o3d_test_files");
            break;
        }
        // Releasing the container is kept off the clock. Left to the end of the loop body, its
        // destructor would run after timing resumes and count as load time.
        state.PauseTiming();
        container.reset();
        setup.manager.Update();
        state.ResumeTiming();
    }
    TFile file;
    // A file that can't be opened gives size 0, and so a rate of zero bytes.
    const long size = file.Open(kSceneBenchFile, 0) ? file.GetSize() : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_LookUpSceneObjects(benchmark::State& state) {
    SceneBenchSetup setup;
    const std::shared_ptr<TContainerFile> container = TContainerFile::CreateFromFile(kSceneBenchFile, true);
    // Checking for exactly 200 meshes also turns away a file with other contents, where the names
    // below might not be found.
    if (!container || container->GetMeshes().Size() != 200) {
        state.SkipWithError("no bench.o3d: build the target o3d_test_files");
        return;
    }
    TString names[200];
    // The names are built before the loop to keep string formatting out of the timing. They run
    // backwards: i = 0 gives "mesh199" and i = 199 gives "mesh0".
    for (int i = 0; i < 200; ++i) names[i] = TString(("mesh" + std::to_string(199 - i)).c_str());
    for (auto _ : state) {
        for (const TString& name : names) benchmark::DoNotOptimize(container->FindObject(name));
    }
}

// A grid of 126 by 201 positions, its 25,000 squares two triangles each, with one normal and a
// texture coordinate per position: one "triangles" of 50,000.
std::string ColladaBenchDocument() {
    // Other numbers rest on these two: the divisors 125 and 200, which bring the texture
    // coordinates to 0 to 1, and the written triangle count, 125 * 200 * 2 = 50,000. Change them
    // together.
    const int columns = 126, rows = 201;
    std::string positions, uvs;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            positions += std::to_string(c) + " " + std::to_string(r) + " 0.5 ";
            uvs += std::to_string(c / 125.0f) + " " + std::to_string(r / 200.0f) + " ";
        }
    }
    std::string p;
    // Writes one corner as position, normal and texture coordinate indices, in the order of the
    // input offsets 0, 1 and 2. The normal is always 0, the only one; corner(127) appends "127 0
    // 127 ".
    auto corner = [&p](int index) { p += std::to_string(index) + " 0 " + std::to_string(index) + " "; };
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            // The first square has a = 0, b = 1, d = 126, e = 127, giving triangles 0, 126, 1 and
            // 1, 126, 127. They share the edge from b to d and wind the same way.
            const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            for (int index : {a, d, b, b, d, e}) corner(index);
        }
    }
    // Accessors count elements, here 25,326, while the float arrays count single numbers: 75,978
    // for positions and 50,652 for texture coordinates.
    const std::string count = std::to_string(columns * rows);
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><library_geometries><geometry id=\"Grid\"><mesh>"
           "<source id=\"P\"><float_array id=\"PA\" count=\"" + std::to_string(columns * rows * 3) + "\">" + positions +
           "</float_array><technique_common><accessor source=\"#PA\" count=\"" + count + "\" stride=\"3\">"
           "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
           "</accessor></technique_common></source>"
           "<source id=\"N\"><float_array id=\"NA\" count=\"3\">0 0 1</float_array><technique_common>"
           "<accessor source=\"#NA\" count=\"1\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
           "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
           "<source id=\"T\"><float_array id=\"TA\" count=\"" + std::to_string(columns * rows * 2) + "\">" + uvs +
           "</float_array><technique_common><accessor source=\"#TA\" count=\"" + count + "\" stride=\"2\">"
           "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor></technique_common></source>"
           "<vertices id=\"V\"><input semantic=\"POSITION\" source=\"#P\"/></vertices>"
           "<triangles count=\"50000\"><input semantic=\"VERTEX\" source=\"#V\" offset=\"0\"/>"
           "<input semantic=\"NORMAL\" source=\"#N\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#T\" offset=\"2\" set=\"0\"/><p>" + p +
           "</p></triangles></mesh></geometry></library_geometries></COLLADA>";
}

void BM_LoadColladaDocument(benchmark::State& state) {
    SceneBenchSetup setup;
    const std::string document = ColladaBenchDocument();
    // The document is served from memory under the name the loop opens, and the string it points
    // into outlives the loop.
    RegisterMemoryFile("bench/grid.dae", document.data(), static_cast<unsigned>(document.size()));
    for (auto _ : state) {
        auto container = std::make_shared<TDaeFile>(TString("bench/grid.dae"));
        if (!container->DoLoad() || container->GetMeshes().Size() != 1) state.SkipWithError("the document did not load");
        state.PauseTiming();
        container.reset();
        setup.manager.Update();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}

}  // namespace

BENCHMARK(BM_LoadColladaDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);
// One iteration is all 200 lookups, so a shown time of 20 microseconds would mean 0.1 for each
// name.
BENCHMARK(BM_LookUpSceneObjects)->Unit(benchmark::kMicrosecond);
