// What drawing a frame only where it changed costs and saves on the gl device (1024x768, no
// window: the device's own back buffer), for a 2D frame built like a game screen: a full-screen
// background, 60 sprites from two textures (a texture switch before each), and a text block of 400
// glyph quads in one draw, 62 draws in all. Four kinds of frame:
//   change:0  still: the same frame again;
//   change:1  little: one sprite moves a pixel each frame;
//   change:2  fade: a full-screen quad over it all changes its alpha each frame (a screen change);
//   change:3  moves: every sprite and glyph moves a pixel each frame (a scroll);
//   change:4  burst: another frame, 10 see-through panels over most of the screen and 24 small
//             particles spread over them, each its own draw, all moving (a burst over a dialog):
//             24 changed places, each of which meets the clear, the background and every panel.
// recorder:1 is the device as the game runs it (frames drawn where they change), recorder:0 draws
// every frame whole as it comes. main_cpu_ms is the main thread's CPU a frame (the recorder's cost
// lands there), process_cpu_ms the whole process (the GL driver rasterises on threads of its own).
// The figures in the reference were taken under Xvfb, runs of the old and new code alternating:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/default/bench/frame_record_bench
#include "BenchRenderer.h"

#include "platform/gpu/gpu_device.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr int kSprites = 60;
constexpr int kGlyphs = 400;

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

void AddQuad(std::vector<ScreenVertex>& out, float x, float y, float w, float h, uint32_t color) {
    const ScreenVertex q[6] = {{x, y, 0, 1, color, 0, 0},         {x + w, y, 0, 1, color, 1, 0},
                               {x + w, y + h, 0, 1, color, 1, 1}, {x, y, 0, 1, color, 0, 0},
                               {x + w, y + h, 0, 1, color, 1, 1}, {x, y + h, 0, 1, color, 0, 1}};
    out.insert(out.end(), q, q + 6);
}

qzgpu::TexturePtr PatternTexture(qzgpu::Device& device, uint32_t seed) {
    qzgpu::TexturePtr image;
    qzgpu::LockedRect locked;
    if (qzgpu::Failed(device.CreateTexture({128, 128, qzgpu::Format::A8R8G8B8, 0}, image)) ||
        qzgpu::Failed(image->Lock(qzgpu::LockMode::Discard, locked)))
        return nullptr;
    for (uint32_t y = 0; y < 128; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch);
        for (uint32_t x = 0; x < 128; ++x)
            row[x] = ((x ^ y) & 16 ? 0xFF000000u : 0xC0000000u) | ((x * 2 + seed) & 0xFF) << 16 | (y * 2) << 8 | seed;
    }
    image->Unlock();
    return image;
}

void BM_RecordedFrame(benchmark::State& state) {
    const int change = static_cast<int>(state.range(0));
    const bool recorder = state.range(1) == 1;
    std::unique_ptr<qzgpu::Device> device;
    if (qzgpu::Failed(qzgpu::CreateDevice("gl", nullptr, qzgpu::PresentParams{kWidth, kHeight, false, 0}, device))) {
        state.SkipWithError("no gl device here");
        return;
    }
    device->SetRedrawChangesOnly(recorder);
    const qzgpu::TexturePtr images[2] = {PatternTexture(*device, 40), PatternTexture(*device, 200)};
    if (!images[0] || !images[1]) {
        state.SkipWithError("no texture");
        return;
    }
    device->SetRenderState(qzgpu::RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(qzgpu::RenderState::SrcBlend, static_cast<uint32_t>(qzgpu::BlendFactor::SrcAlpha));
    device->SetRenderState(qzgpu::RenderState::DestBlend, static_cast<uint32_t>(qzgpu::BlendFactor::InvSrcAlpha));

    std::vector<ScreenVertex> background, sprites, glyphs, fade;
    int frame = 0;
    auto drawFrame = [&] {
        const float shift = change == 3 ? float(frame % 2) : 0.0f;
        background.clear();
        AddQuad(background, 0, 0, kWidth, kHeight, 0xFFFFFFFFu);
        sprites.clear();
        for (int k = 0; k < kSprites; ++k) {
            const float moved = (change == 1 && k == 7) || change == 3 ? float(frame % 2) : 0.0f;
            AddQuad(sprites, float(40 + (k % 10) * 96) + moved, float(60 + (k / 10) * 100), 64, 64, 0xFFFFFFFFu);
        }
        glyphs.clear();
        for (int g = 0; g < kGlyphs; ++g)
            AddQuad(glyphs, float(100 + (g % 50) * 16) + shift, float(680 + (g / 50) * 10), 10, 9, 0xFFFFFFFFu);
        fade.clear();
        AddQuad(fade, 0, 0, kWidth, kHeight, uint32_t(64 + frame % 64) << 24);

        device->BeginScene();
        device->Clear(qzgpu::kClearTarget, 0xFF000000u, 1.0f);
        device->SetTexture(0, images[0]);
        device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, background.data(), 6);
        if (change == 4) {
            for (int p = 0; p < 10; ++p) {
                sprites.clear();
                AddQuad(sprites, float(40 + p * 4), float(40 + p * 4), 900, 640, 0x60FFFFFFu);
                device->SetTexture(0, images[p % 2]);
                device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, sprites.data(), 6);
            }
            device->SetTexture(0, nullptr);
            for (int k = 0; k < 24; ++k) {
                sprites.clear();
                AddQuad(sprites, float(90 + (k % 6) * 150 + frame % 2 * 3), float(90 + (k / 6) * 150), 8, 8, 0xFFFFE080u);
                device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, sprites.data(), 6);
            }
            device->EndScene();
            device->Present();
            ++frame;
            return;
        }
        for (int k = 0; k < kSprites; ++k) {
            device->SetTexture(0, images[k % 2]);
            device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, &sprites[size_t(k) * 6], 6);
        }
        device->SetTexture(0, images[1]);
        device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, glyphs.data(), uint32_t(glyphs.size()));
        if (change == 2) {
            device->SetTexture(0, nullptr);
            device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, fade.data(), 6);
        }
        device->EndScene();
        device->Present();
        ++frame;
    };
    for (int k = 0; k < 30; ++k) drawFrame();

    const double processStart = qzbench::ProcessCpuSeconds(), threadStart = qzbench::ThreadCpuSeconds();
    const qzgpu::IssueCounts before = device->GetIssueCounts();
    for (auto _ : state) drawFrame();
    const double frames = double(state.iterations());
    state.counters["main_cpu_ms"] = (qzbench::ThreadCpuSeconds() - threadStart) * 1000 / frames;
    state.counters["process_cpu_ms"] = (qzbench::ProcessCpuSeconds() - processStart) * 1000 / frames;
    state.counters["gl_calls"] = double(device->GetIssueCounts().driverCalls - before.driverCalls) / frames;
}
BENCHMARK(BM_RecordedFrame)
    ->ArgNames({"change", "recorder"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
