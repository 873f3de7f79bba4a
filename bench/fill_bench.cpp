// The fragments a frame fills, counted by the null device (each triangle's pixel centres inside
// the drawing area, before any alpha test), with the game run through its own entry in this
// process: the main menu once it is up and loaded, and level 1 in play (from the menu's Play, the
// meta map's Start, the cut scene's Skip and the start panel's Play, after 170 frames). A count
// kept without a driver and without timing: a change that makes a frame fill more shows here on
// any machine. screens is the count over one 1024x768 screen's pixels (the floor of a frame that
// covers the screen once); min and max over the counted frames show what moving sprites add.
// pieces 0 draws every image whole, 1 only the pieces of it that hold pixels (what the game does).
//   build/default/bench/fill_bench
#include "BenchGame.h"

#include "core/render/TSurfaceTexture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int kWarmFrames = 60;
constexpr int kCountedFrames = 60;
constexpr int kSettleFrames = 170;
// The null device draws frames far faster than the loader decodes: give up by the clock.
constexpr auto kGiveUpAfter = std::chrono::seconds(120);
constexpr int kPressGap = 10;
constexpr double kScreenPixels = 1024.0 * 768.0;

// From the main menu into level 1; empty: the menu itself is counted.
constexpr const char* kLevelRoad[] = {"play", "btn_start", "btn_skip", "play"};

struct FillRun {
    bool level = false;
    size_t step = 0;
    int frames = 0, sincePress = 0, counted = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint64_t last = 0, sum = 0, least = UINT64_MAX, most = 0;
    bool counting = false, done = false, failed = false;
};

FillRun* gRun = nullptr;

bool RunInit(const char* commandLine) {
    qzbench::WriteBenchPlayer();
    return GameInit(commandLine);
}

// The warning that the display has no 1024 by 768 mode may come up over the menu.
bool DismissResolutionWarning() {
    return qzbench::FindInTopModal("resolutionfail") && qzbench::PressInTopModal("ok");
}

bool MenuReady() {
    DismissResolutionWarning();
    return qzbench::FindInTopModal("quit") && qzbench::LoaderIdle();
}

// Presses along the road to the level; true once it is walked.
bool Drive(FillRun& run) {
    if (run.step == std::size(kLevelRoad)) return true;
    if (++run.sincePress < kPressGap || !qzbench::LoaderIdle()) return false;
    if (DismissResolutionWarning()) {
        run.sincePress = 0;
        return false;
    }
    if (qzbench::PressInTopModal(kLevelRoad[run.step])) {
        run.sincePress = 0;
        ++run.step;
    }
    return false;
}

void RunUpdate(float seconds) {
    GameUpdate(seconds);
    FillRun& run = *gRun;
    if (run.done) return;
    if (!run.counting && std::chrono::steady_clock::now() - run.start > kGiveUpAfter) {
        run.failed = run.done = true;
        qzbench::QuitGame();
        return;
    }
    if (!run.counting) {
        const bool there = run.level ? Drive(run) : MenuReady();
        if (!there) return;
        if (++run.frames < (run.level ? kSettleFrames : 0) + kWarmFrames) return;
        if (qzgpu::Device* device = qzbench::GameDevice()) {
            device->SetFragmentCounting(true);
            run.last = device->GetIssueCounts().fragments;
        }
        run.counting = true;
    }
}

// Each frame's count is taken once it is drawn.
void RunDraw() {
    GameDraw();
    FillRun& run = *gRun;
    qzgpu::Device* device = qzbench::GameDevice();
    if (!run.counting || run.done || !device) return;
    const uint64_t now = device->GetIssueCounts().fragments;
    const uint64_t frame = now - run.last;
    run.last = now;
    run.sum += frame;
    run.least = std::min(run.least, frame);
    run.most = std::max(run.most, frame);
    if (++run.counted == kCountedFrames) {
        run.done = true;
        device->SetFragmentCounting(false);
        qzbench::QuitGame();
    }
}

void BM_FrameFill(benchmark::State& state) {
    FillRun run;
    run.level = state.range(0) != 0;
    gRun = &run;
    OC50::TSurfaceTexture::SetDrawVisiblePieces(state.range(1) != 0);
    // The null device draws nothing and needs no window system.
    OC50::SetDisplayBackend("null");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    bool staged = true;
    for (auto _ : state) staged = qzbench::RunGame(run.level ? "qzlevelfill" : "qzmenufill", &RunInit, &RunUpdate, &RunDraw);
    OC50::SetDisplayBackend("gl");
    OC50::TSurfaceTexture::SetDrawVisiblePieces(true);
    gRun = nullptr;
    if (!staged) {
        state.SkipWithError("no staged game tree beside the program");
        return;
    }
    if (run.failed || run.counted == 0) {
        state.SkipWithError(run.level ? "level 1 did not come up" : "the main menu did not come up");
        return;
    }
    const double mean = double(run.sum) / run.counted;
    state.counters["fragments"] = mean;
    state.counters["fragments_min"] = double(run.least);
    state.counters["fragments_max"] = double(run.most);
    state.counters["screens"] = mean / kScreenPixels;
}
BENCHMARK(BM_FrameFill)
    ->ArgNames({"level", "pieces"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
