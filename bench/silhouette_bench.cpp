// The silhouette of a 10,000-vertex sphere (100 rings of 100 vertices) seen through a perspective
// on a 1024 by 768 viewport of the null device: facing values, contour search and the line quads.
// Counters: vertices per second, and the segments each build gives.
#include "BenchRenderer.h"
#include "core/3d/scene/TSilhouette.h"
#include "core/render/TVertexSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace OC50;

constexpr int kRings = 100;
constexpr int kAround = 100;

struct SilhouetteMesh {
    std::vector<TLitVertex> vertices;
    std::vector<uint16_t> indices;
};

// Poles on the z axis, the sphere 4 units before the eye.
SilhouetteMesh Sphere() {
    SilhouetteMesh mesh;
    const float pi = 3.14159265f;
    for (int r = 0; r < kRings; ++r) {
        const float theta = pi * static_cast<float>(r) / static_cast<float>(kRings - 1);
        for (int k = 0; k < kAround; ++k) {
            const float phi = 2 * pi * static_cast<float>(k) / static_cast<float>(kAround);
            const float nx = std::sin(theta) * std::cos(phi), ny = std::sin(theta) * std::sin(phi),
                        nz = std::cos(theta);
            mesh.vertices.push_back(TLitVertex{nx, ny, 4 + nz, nx, ny, nz, 0, 0});
        }
    }
    for (int r = 0; r + 1 < kRings; ++r)
        for (int k = 0; k < kAround; ++k) {
            const auto at = [](int ring, int around) { return static_cast<uint16_t>(ring * kAround + around % kAround); };
            mesh.indices.insert(mesh.indices.end(),
                                {at(r, k), at(r + 1, k), at(r, k + 1), at(r, k + 1), at(r + 1, k), at(r + 1, k + 1)});
        }
    return mesh;
}

void BM_SilhouetteOf10000Vertices(benchmark::State& state) {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    if (!qzbench::StartRenderer("null", 1024, 768, device, renderer)) {
        state.SkipWithError("no null device");
        return;
    }
    const float q = 20.0f / 19.5f;
    renderer->SetProjectionMatrix(TMat4(1.3f, 0, 0, 0, 0, 1.73f, 0, 0, 0, 0, q, 1, 0, 0, -0.5f * q, 0));
    const SilhouetteMesh mesh = Sphere();
    uint32_t count = 0;
    for (auto _ : state) {
        TSilhouette silhouette(3.0f, TColor(0, 0, 0, 1));
        benchmark::DoNotOptimize(silhouette.Build(mesh.vertices.data(), static_cast<uint32_t>(mesh.vertices.size()),
                                                  mesh.indices.data(), static_cast<int>(mesh.indices.size()), count));
    }
    state.counters["segments"] = static_cast<double>(count / 6);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mesh.vertices.size()));
    qzbench::StopRenderer(renderer);
}
BENCHMARK(BM_SilhouetteOf10000Vertices);

}  // namespace
