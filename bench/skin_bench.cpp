// Skinning on the processor: a 10,000-vertex skin with four influences per vertex against a
// 60-bone skeleton whose every bone is posed, in the lit layout (positions and normals) and in
// the colour layout (positions only). Counter: vertices skinned per second.
#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/render/TVertexSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace OC50;

constexpr int kSkinVertices = 10000;
constexpr int kSkinBones = 60;

// A chain of bones one unit apart along x, each turned a little about z.
std::shared_ptr<TSkeleton> PosedChain() {
    std::vector<TBone> bones;
    for (int b = 0; b < kSkinBones; ++b) {
        TMat4 bind;
        bind[0].w = b == 0 ? 0.0f : 1.0f;
        bones.emplace_back(TString::FormatPrintf("bone%d", b), TString::FormatPrintf("node%d", b), b - 1, bind);
    }
    auto skeleton = std::make_shared<TSkeleton>("chain", bones);
    const float half = 0.05f;
    for (TBone& bone : skeleton->GetBones())
        bone.SetPose(TVec4(0, 0, std::sin(half), std::cos(half)), TVec3(1, 0, 0), TVec3(1, 1, 1));
    skeleton->Update();
    return skeleton;
}

std::shared_ptr<TSkinMesh> ChainSkin(bool lit) {
    std::vector<uint16_t> indices;
    for (int i = 0; i + 2 < kSkinVertices; i += 3)
        for (int k = 0; k < 3; ++k) indices.push_back(static_cast<uint16_t>(i + k));
    std::shared_ptr<TMeshImpl> base;
    if (lit) {
        std::unique_ptr<TLitVertex[]> v(new TLitVertex[kSkinVertices]);
        for (int i = 0; i < kSkinVertices; ++i)
            v[i] = TLitVertex{static_cast<float>(i % kSkinBones), static_cast<float>(i % 7), 0, 0, 1, 0, 0, 0};
        base = std::make_shared<TMeshImpl>("base", std::move(v), kSkinVertices, indices, int32_t{kTriangleList});
    } else {
        std::unique_ptr<TColorVertex3d[]> v(new TColorVertex3d[kSkinVertices]);
        for (int i = 0; i < kSkinVertices; ++i)
            v[i] = TColorVertex3d{static_cast<float>(i % kSkinBones), static_cast<float>(i % 7), 0,
                                  TColor32(0xFFFFFFFFu), 0, 0};
        base = std::make_shared<TMeshImpl>("base", std::move(v), kSkinVertices, indices, int32_t{kTriangleList});
    }
    std::vector<TSkinVertex> skin(kSkinVertices);
    for (int i = 0; i < kSkinVertices; ++i)
        for (int k = 0; k < 4; ++k) {
            skin[i].boneIndices[k] = static_cast<uint16_t>((i + k * 13) % kSkinBones);
            skin[i].weights[k] = 0.25f;
        }
    std::vector<TMat4> inverseBinds(kSkinBones);
    std::vector<TString> names;
    for (int b = 0; b < kSkinBones; ++b) {
        inverseBinds[b][0].w = -static_cast<float>(b);
        names.push_back(TString::FormatPrintf("bone%d", b));
    }
    return std::make_shared<TSkinMesh>("skin", base, skin, inverseBinds, names);
}

void RunSkinning(benchmark::State& state, bool lit) {
    auto skeleton = PosedChain();
    auto skin = ChainSkin(lit);
    skin->Skin(skeleton);  // the deformed array and the binding are made once
    for (auto _ : state) {
        skin->Skin(skeleton);
        benchmark::DoNotOptimize(lit ? static_cast<void*>(skin->GetLitVertices())
                                     : static_cast<void*>(skin->GetColorVertices()));
    }
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSkinVertices, benchmark::Counter::kIsRate);
}

void BM_SkinLit(benchmark::State& state) { RunSkinning(state, true); }
void BM_SkinColour(benchmark::State& state) { RunSkinning(state, false); }

}  // namespace

BENCHMARK(BM_SkinLit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinColour)->Unit(benchmark::kMicrosecond);
