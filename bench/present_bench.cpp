// What the present costs: frames of the game run through its own entry in this process on the gl
// device in a window (1024x768), each measured twice in fresh starts of the game: as it runs
// (window_copy:1) and with the copy into the window and its showing left out (window_copy:0), the
// frame's own drawing alone. CPU time per frame of the whole process (the GL driver copies and
// rasterises on threads of its own) and of the main thread.
//   scene:0  the main menu, idle
//   scene:1  level 1 in play (from the menu's Play, the meta map's Start, the cut scene's Skip and
//            the start panel's Play; measured once the first guests sit)
//   scene:2  the main menu under a burst of click sparkles, a new one every few frames
// The label says how the window system lets a part of a frame be shown. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/default/bench/present_bench
#include "BenchGame.h"
#include "BenchRenderer.h"

#include "game/app/TClickSparkles.h"
#include "platform/gpu/gl/gpu_device_gl.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

constexpr int kWarmFrames = 60;
constexpr int kSettleFrames = 170;  // the level's first guests come in and sit down
constexpr int kGiveUpFrames = 5000;
constexpr int kPressGap = 10;     // frames between two presses, so each screen settles
constexpr int kSparkleGap = 4;    // frames between two clicks of the burst
constexpr const char* kRoad[] = {"play", "btn_start", "btn_skip", "play"};

enum Scene { kIdleMenu = 0, kLevel = 1, kBurst = 2 };

struct PresentRun {
    benchmark::State* state = nullptr;
    Scene scene = kIdleMenu;
    bool windowCopy = true;
    enum Phase { kDriving, kWarming, kTimed, kDone } phase = kDriving;
    size_t step = 0;
    int frames = 0, total = 0, sincePress = 0, clicks = 0;
    double processStart = 0, threadStart = 0, processCpu = 0, threadCpu = 0;
    int timedFrames = 0;
    bool failed = false;
    std::string windowSystem;
};

PresentRun* gRun = nullptr;

bool RunInit(const char* commandLine) {
    qzbench::WriteBenchPlayer();
    return GameInit(commandLine);
}

bool MenuIsUp() { return qzbench::FindInTopModal("quit") && qzbench::LoaderIdle(); }

// True once the scene is there to be measured.
bool Drive(PresentRun& run) {
    if (run.scene != kLevel) return MenuIsUp();
    if (++run.sincePress < kPressGap || !qzbench::LoaderIdle()) return false;
    // The warning that the display has no 1024 by 768 mode may come up over the menu.
    if (qzbench::FindInTopModal("resolutionfail") && qzbench::PressInTopModal("ok")) {
        run.sincePress = 0;
        return false;
    }
    if (qzbench::PressInTopModal(kRoad[run.step])) {
        run.sincePress = 0;
        if (++run.step == std::size(kRoad)) return true;
    }
    return false;
}

// Clicks walk a grid over the menu, so the sparkles spread over most of it.
void Click(PresentRun& run) {
    TClickSparkles* sparkles = TClickSparkles::Get();
    if (!sparkles || run.frames % kSparkleGap != 0) return;
    const int k = run.clicks++;
    sparkles->Spawn(OC50::TPoint(96 + (k * 211) % 832, 80 + (k * 157) % 608));
}

void RunUpdate(float seconds) {
    GameUpdate(seconds);
    PresentRun& run = *gRun;
    if (++run.total > kGiveUpFrames && run.phase < PresentRun::kTimed) {
        run.failed = true;
        run.phase = PresentRun::kDone;
        qzbench::QuitGame();
        return;
    }
    // The device may be made again (a mode change): each frame makes sure of its switch.
    if (auto* gl = dynamic_cast<qzgpu::GlDevice*>(qzbench::GameDevice())) {
        gl->SetWindowCopy(run.windowCopy);
        run.windowSystem = gl->WindowSystemName();
    }
    switch (run.phase) {
        case PresentRun::kDriving:
            if (Drive(run)) run.phase = PresentRun::kWarming;
            break;
        case PresentRun::kWarming:
            if (run.scene == kBurst) Click(run);
            if (++run.frames < kWarmFrames + (run.scene == kLevel ? kSettleFrames : 0)) break;
            run.phase = PresentRun::kTimed;
            run.processStart = qzbench::ProcessCpuSeconds();
            run.threadStart = qzbench::ThreadCpuSeconds();
            [[fallthrough]];
        case PresentRun::kTimed:
            if (run.scene == kBurst) Click(run);
            ++run.frames;
            if (run.state->KeepRunning()) {
                ++run.timedFrames;
                break;
            }
            run.processCpu = qzbench::ProcessCpuSeconds() - run.processStart;
            run.threadCpu = qzbench::ThreadCpuSeconds() - run.threadStart;
            run.phase = PresentRun::kDone;
            qzbench::QuitGame();
            break;
        case PresentRun::kDone: break;
    }
}

void BM_PresentedFrame(benchmark::State& state) {
    PresentRun run;
    run.state = &state;
    run.scene = static_cast<Scene>(state.range(0));
    run.windowCopy = state.range(1) == 1;
    gRun = &run;
    const bool staged = qzbench::RunGame("qzpresentbench", &RunInit, &RunUpdate);
    gRun = nullptr;
    if (!staged) {
        state.SkipWithError("no staged game tree beside the program");
        return;
    }
    if (run.failed || run.timedFrames == 0) {
        state.SkipWithError("the scene did not come up");
        return;
    }
    const double frames = run.timedFrames;
    state.counters["process_cpu_ms"] = run.processCpu * 1000 / frames;
    state.counters["main_cpu_ms"] = run.threadCpu * 1000 / frames;
    state.SetLabel(run.windowSystem);
}
BENCHMARK(BM_PresentedFrame)
    ->ArgNames({"scene", "window_copy"})
    ->ArgsProduct({{kIdleMenu, kLevel, kBurst}, {1, 0}})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
