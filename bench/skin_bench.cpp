// Skinning on the processor: a 10,000-vertex skin with four influences per vertex against a
// 60-bone skeleton whose every bone is posed, in the lit layout (positions and normals) and in
// the colour layout (positions only); and one frame of a skinned model of that skin whose three
// playing instances are blended into every bone before the bones are updated and the skin is
// skinned and drawn on the null device. Counter: vertices skinned per second.
#include "BenchRenderer.h"

#include "core/3d/scene/TMeshImpl.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/3d/scene/TSkeleton.h"
#include "core/3d/scene/TSkinMesh.h"
#include "core/3d/scene/TSkinnedModel.h"
#include "core/foundation/TClock.h"
#include "core/render/TVertexSet.h"
#include "core/sprites/TAnimationInstance.h"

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

// Every bone of the chain swaying about z by up to the angle, over ten keys and 2 s.
std::shared_ptr<TSkeletalAnimation> Sway(const char* name, float degrees) {
    constexpr int kKeys = 10;
    std::vector<TSkeletalAnimation::TAnimationChannel> channels(kSkinBones);
    for (int b = 0; b < kSkinBones; ++b) {
        TSkeletalAnimation::TAnimationChannel& channel = channels[static_cast<size_t>(b)];
        channel.boneName = TString::FormatPrintf("bone%d", b);
        for (int k = 0; k < kKeys; ++k) {
            const float half = degrees * static_cast<float>(k % 3 - 1) * 3.14159265f / 360.0f;
            channel.rotations.emplace_back(0.0f, 0.0f, std::sin(half), std::cos(half));
            channel.translations.emplace_back(1.0f, 0.0f, 0.0f);
            channel.scales.emplace_back(1.0f, 1.0f, 1.0f);
        }
    }
    return std::make_shared<TSkeletalAnimation>(name, channels, 2.0f);
}

void BM_SkinnedModelFrame(benchmark::State& state) {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    if (!qzbench::StartRenderer("null", 1024, 768, device, renderer) || !renderer->BeginDraw()) {
        state.SkipWithError("no null device");
        qzbench::StopRenderer(renderer);
        return;
    }
    renderer->Begin3d();
    TModel::TMeshList parts;
    parts.PushBack(TModel::TModelMeshData(ChainSkin(true)));
    auto model = std::make_shared<TSkinnedModel>("model", PosedChain(), parts, TMat4());
    auto clock = TClock::Create();
    TModel::TInstanceList instances;
    const float weights[] = {0.5f, 0.3f, 0.2f};
    for (int i = 0; i < 3; ++i) {
        auto instance = std::make_shared<TAnimationInstance>(Sway("sway", 10.0f * static_cast<float>(i + 1)), clock);
        instance->SetBlendWeight(weights[i]);
        instances.push_back(instance);
    }
    uint32_t ms = 0;
    for (auto _ : state) {
        clock->SetTime(ms);
        ms = (ms + 16) % 2000;
        model->Draw(model->GetMeshes(), instances, TMat4());
    }
    renderer->End3d();
    renderer->EndDraw(1);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSkinVertices, benchmark::Counter::kIsRate);
    qzbench::StopRenderer(renderer);
}

}  // namespace

BENCHMARK(BM_SkinLit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinColour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedModelFrame)->Unit(benchmark::kMicrosecond);
