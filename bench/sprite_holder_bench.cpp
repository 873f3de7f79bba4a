// The game's sprite registry on the null device: 10,000 registered textured sprites in the three
// sets drawn once a frame (the walk, a fresh draw state per sprite, the draw cache), and the same
// frame with 2,000 of them re-registered first, as objects that move take a new sprite layer from
// their height (removed, layer changed, added again). 1024 by 768, one texture.
#include "BenchRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/sprites/TSprite.h"
#include "game/effects/sprites/TSpriteHolder.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace OC50;

constexpr uint32_t kWidth = 1024, kHeight = 768;

struct Registry {
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    TSpriteHolder holder;
    std::vector<TSpritePtr> sprites;

    bool Start(int count) {
        if (!qzbench::StartRenderer("null", kWidth, kHeight, device, renderer))
            return false;
        static_cast<qzgpu::NullDevice*>(device.get())->SetCallRecordLimit(1024);
        auto texture = TSurfaceTexture::Create(32, 32, true, 0, true, false);
        std::vector<TColor32> pixels(32 * 32, TColor32(0x80FFA040u));
        texture->GetData()->UploadPixels(32, 32, pixels.data());
        for (int i = 0; i < count; ++i) {
            const float y = static_cast<float>(i / 32 % 24) * 32 + 16;
            TSpritePtr sprite = TSprite::Create(static_cast<int32_t>(y), texture);
            sprite->GetDrawSpec().matrix[2] = TVec3(static_cast<float>(i % 32) * 32 + 16, y, 1);
            holder.AddSprite(sprite, i % TSpriteHolder::kLayerCount);
            sprites.push_back(std::move(sprite));
        }
        return true;
    }

    // Moves every step-th sprite one row down (wrapping) and registers it again at its new height.
    void Move(int moved, int frame) {
        const size_t step = sprites.size() / static_cast<size_t>(moved);
        for (size_t i = static_cast<size_t>(frame) % step; i < sprites.size(); i += step) {
            const TSpritePtr& sprite = sprites[i];
            const int set = static_cast<int>(i % TSpriteHolder::kLayerCount);
            TVec3& position = sprite->GetDrawSpec().matrix[2];
            position.y = position.y >= kHeight - 16 ? 16 : position.y + 1;
            holder.RemoveSprite(sprite, set);
            sprite->SetLayer(static_cast<int32_t>(position.y));
            holder.AddSprite(sprite, set);
        }
    }

    void Frame() {
        renderer->BeginDraw();
        renderer->Begin2d();
        holder.Draw(TSpriteHolder::kAllLayers);
        renderer->End2d();
        renderer->EndDraw(1);
    }

    ~Registry() {
        holder.Clear();
        sprites.clear();
        qzbench::StopRenderer(renderer);
    }
};

void BM_SpriteHolderFrameNull(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int moved = static_cast<int>(state.range(1));
    Registry registry;
    if (!registry.Start(count)) {
        state.SkipWithError("no null device");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        if (moved > 0)
            registry.Move(moved, frame++);
        registry.Frame();
    }
    auto* null = static_cast<qzgpu::NullDevice*>(registry.device.get());
    null->ClearRecord();
    registry.Frame();
    state.counters["draw_calls"] = null->DrawCount();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SpriteHolderFrameNull)
    ->Args({10000, 0})->Args({10000, 2000})
    ->ArgNames({"sprites", "moved"})->Unit(benchmark::kMicrosecond);

}  // namespace
