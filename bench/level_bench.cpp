// A frame of level 1 in play on the gl device, with the game run through its own entry in this
// process (windowed 1024x768): from the menu's Play, the meta map's Start, the cut scene's Skip and
// the start panel's Play, the level runs 170 frames and is then measured: CPU time per frame of the
// whole process (the GL driver rasterises on threads of its own) and of the main thread, and what
// the device issued per frame: draws, texture binds, clears, GL calls and fragments written.
// changes_only:1 is the game as it runs (each frame drawn where it differs from the one before),
// changes_only:0 draws every frame whole.
//
// BM_FloorFrame is the floor a whole frame can come down to: the same frame, read back once,
// drawn as one full-screen image and presented, unpaced, on a device of its own, whole every time.
// BM_FloorInBands draws that image in 54 bands, as one draw or as 54 draws that switch between
// two copies of it: what batching alone saves, on the same pixels and the same triangle edges.
// For a real window run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/default/bench/level_bench
#include "BenchGame.h"
#include "BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kSettleFrames = 170;  // the first guests come in and sit down
constexpr int kWarmFrames = 30;
constexpr int kCountedFrames = 30;
constexpr int kGiveUpFrames = 5000;
constexpr int kPressGap = 10;  // frames between two presses, so each screen settles
constexpr uint32_t kWidth = 1024, kHeight = 768;

// The buttons that lead from the main menu into the level, in order.
constexpr const char* kRoad[] = {"play", "btn_start", "btn_skip", "play"};

struct LevelRun {
    benchmark::State* state = nullptr;
    enum Phase { kDriving, kSettling, kTimed, kCounting, kDone } phase = kDriving;
    size_t step = 0;
    int frames = 0, total = 0, sincePress = 0;
    double processStart = 0, threadStart = 0, processCpu = 0, threadCpu = 0;
    int timedFrames = 0;
    qzgpu::IssueCounts countStart, counted;
    std::vector<uint8_t> frame;  // the frame before the counted ones, read back
    bool readBack = false;
    bool failed = false;
    bool changesOnly = true;
};

LevelRun* gRun = nullptr;

bool RunInit(const char* commandLine) {
    qzbench::WriteBenchPlayer();
    return GameInit(commandLine);
}

void Drive(LevelRun& run) {
    if (++run.sincePress < kPressGap || !qzbench::LoaderIdle()) return;
    // The warning that the display has no 1024 by 768 mode may come up over the menu.
    if (qzbench::FindInTopModal("resolutionfail") && qzbench::PressInTopModal("ok")) {
        run.sincePress = 0;
        return;
    }
    if (qzbench::PressInTopModal(kRoad[run.step])) {
        run.sincePress = 0;
        if (++run.step == std::size(kRoad)) run.phase = LevelRun::kSettling;
    }
}

void RunUpdate(float seconds) {
    GameUpdate(seconds);
    LevelRun& run = *gRun;
    if (++run.total > kGiveUpFrames && run.phase < LevelRun::kTimed) {
        run.failed = true;
        run.phase = LevelRun::kDone;
        qzbench::QuitGame();
        return;
    }
    qzgpu::Device* device = qzbench::GameDevice();
    if (device) device->SetRedrawChangesOnly(run.changesOnly);
    switch (run.phase) {
        case LevelRun::kDriving: Drive(run); break;
        case LevelRun::kSettling:
            if (++run.frames < kSettleFrames + kWarmFrames) break;
            run.phase = LevelRun::kTimed;
            run.processStart = qzbench::ProcessCpuSeconds();
            run.threadStart = qzbench::ThreadCpuSeconds();
            [[fallthrough]];
        case LevelRun::kTimed:
            if (run.state->KeepRunning()) {
                ++run.timedFrames;
                break;
            }
            run.processCpu = qzbench::ProcessCpuSeconds() - run.processStart;
            run.threadCpu = qzbench::ThreadCpuSeconds() - run.threadStart;
            run.phase = LevelRun::kCounting;
            run.frames = 0;
            // The next frame is read back; counting starts after it.
            run.readBack = true;
            if (device) device->SetFragmentCounting(true);
            break;
        case LevelRun::kCounting:
            if (run.readBack || ++run.frames <= kCountedFrames) break;
            if (device) {
                run.counted = qzbench::IssueDelta(device->GetIssueCounts(), run.countStart);
                device->SetFragmentCounting(false);
            }
            run.phase = LevelRun::kDone;
            qzbench::QuitGame();
            break;
        case LevelRun::kDone: break;
    }
}

void RunDraw() {
    GameDraw();
    LevelRun& run = *gRun;
    qzgpu::Device* device = qzbench::GameDevice();
    if (!run.readBack || !device) return;
    run.readBack = false;
    run.frame.assign(size_t{kWidth} * kHeight * 4, 0);
    if (qzgpu::Failed(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, int32_t(kWidth), int32_t(kHeight)},
                                         run.frame.data(), kWidth * 4)))
        run.frame.clear();
    run.countStart = device->GetIssueCounts();
}

std::vector<uint8_t> gLevelFrame;

void BM_LevelFrame(benchmark::State& state) {
    LevelRun run;
    run.state = &state;
    run.changesOnly = state.range(0) == 1;
    gRun = &run;
    const bool staged = qzbench::RunGame("qzlevelbench", &RunInit, &RunUpdate, &RunDraw);
    gRun = nullptr;
    if (!staged) {
        state.SkipWithError("no staged game tree beside the program");
        return;
    }
    if (run.failed || run.timedFrames == 0) {
        state.SkipWithError("level 1 did not come up");
        return;
    }
    if (!run.frame.empty()) gLevelFrame = run.frame;
    const double frames = run.timedFrames;
    state.counters["process_cpu_ms"] = run.processCpu * 1000 / frames;
    state.counters["main_cpu_ms"] = run.threadCpu * 1000 / frames;
    state.counters["draws"] = double(run.counted.draws) / kCountedFrames;
    state.counters["texture_binds"] = double(run.counted.textureBinds) / kCountedFrames;
    state.counters["clears"] = double(run.counted.clears) / kCountedFrames;
    state.counters["gl_calls"] = double(run.counted.driverCalls) / kCountedFrames;
    state.counters["fragments"] = double(run.counted.fragments) / kCountedFrames;
}
BENCHMARK(BM_LevelFrame)->ArgName("changes_only")->Arg(1)->Arg(0)->Iterations(300)->Unit(benchmark::kMillisecond);

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

// The read-back frame as a texture of its own device.
qzgpu::TexturePtr FrameTexture(qzgpu::Device& device) {
    qzgpu::TexturePtr image;
    qzgpu::LockedRect locked;
    if (qzgpu::Failed(device.CreateTexture({kWidth, kHeight, qzgpu::Format::X8R8G8B8, 0}, image)) ||
        qzgpu::Failed(image->Lock(qzgpu::LockMode::Discard, locked)))
        return nullptr;
    for (uint32_t y = 0; y < kHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch, &gLevelFrame[size_t{y} * kWidth * 4],
                    kWidth * 4);
    image->Unlock();
    return image;
}

std::unique_ptr<qzgpu::Device> FloorDevice(benchmark::State& state) {
    std::unique_ptr<qzgpu::Device> device;
    if (gLevelFrame.empty()) {
        state.SkipWithError("no level frame was read back");
    } else if (qzgpu::Failed(qzgpu::CreateDevice("gl", nullptr, qzgpu::PresentParams{kWidth, kHeight, false, 0}, device))) {
        state.SkipWithError("no gl device here");
        device.reset();
    } else {
        device->SetRedrawChangesOnly(false);
    }
    return device;
}

// The image's rows top to bottom in `bands` quads of two triangles.
std::vector<ScreenVertex> Bands(int bands) {
    std::vector<ScreenVertex> out;
    for (int k = 0; k < bands; ++k) {
        const float top = float(kHeight) * k / bands, bottom = float(kHeight) * (k + 1) / bands;
        const float v0 = top / kHeight, v1 = bottom / kHeight;
        const ScreenVertex quad[6] = {{0, top, 0, 1, ~0u, 0, v0},          {kWidth, top, 0, 1, ~0u, 1, v0},
                                      {kWidth, bottom, 0, 1, ~0u, 1, v1}, {0, top, 0, 1, ~0u, 0, v0},
                                      {kWidth, bottom, 0, 1, ~0u, 1, v1}, {0, bottom, 0, 1, ~0u, 0, v1}};
        out.insert(out.end(), std::begin(quad), std::end(quad));
    }
    return out;
}

void BM_FloorFrame(benchmark::State& state) {
    std::unique_ptr<qzgpu::Device> device = FloorDevice(state);
    qzgpu::TexturePtr image = device ? FrameTexture(*device) : nullptr;
    if (!image) {
        if (device) state.SkipWithError("no texture");
        return;
    }
    const std::vector<ScreenVertex> quad = Bands(1);
    device->SetTexture(0, image);
    const double start = qzbench::ProcessCpuSeconds();
    for (auto _ : state) {
        device->BeginScene();
        device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, quad.data(), 6);
        device->EndScene();
        device->Present();
    }
    state.counters["process_cpu_ms"] = (qzbench::ProcessCpuSeconds() - start) * 1000 / double(state.iterations());
}
BENCHMARK(BM_FloorFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_FloorInBands(benchmark::State& state) {
    constexpr int kBands = 54;  // about the level frame's draws
    const bool oneDraw = state.range(0) == 1;
    std::unique_ptr<qzgpu::Device> device = FloorDevice(state);
    const qzgpu::TexturePtr images[2] = {device ? FrameTexture(*device) : nullptr, device ? FrameTexture(*device) : nullptr};
    if (!images[0] || !images[1]) {
        if (device) state.SkipWithError("no texture");
        return;
    }
    const std::vector<ScreenVertex> bands = Bands(kBands);
    const double start = qzbench::ProcessCpuSeconds();
    const qzgpu::IssueCounts before = device->GetIssueCounts();
    for (auto _ : state) {
        device->BeginScene();
        if (oneDraw) {
            device->SetTexture(0, images[0]);
            device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, bands.data(),
                             uint32_t(bands.size()));
        } else {
            for (int k = 0; k < kBands; ++k) {
                device->SetTexture(0, images[k % 2]);
                device->DrawUser(qzgpu::PrimitiveType::TriangleList, qzgpu::kFormatScreen, &bands[size_t(k) * 6], 6);
            }
        }
        device->EndScene();
        device->Present();
    }
    const double frames = double(state.iterations());
    state.counters["process_cpu_ms"] = (qzbench::ProcessCpuSeconds() - start) * 1000 / frames;
    state.counters["draws"] = double(device->GetIssueCounts().draws - before.draws) / frames;
}
BENCHMARK(BM_FloorInBands)->ArgName("one_draw")->Arg(1)->Arg(0)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
