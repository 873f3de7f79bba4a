// The sample main menu's frame, with the game started through its own entry (windowed 1024x768 on
// the gl device): CPU time per frame of the whole process (the GL driver rasterises on threads of
// its own) and of the main thread, and what the device issued per frame: draws, their
// primitives, clears, GL calls and fragments written.
//
// Argument 0 draws as the engine did before: fills as quads, all text through its line segments,
// every state sent again before each draw and every frame whole ("before"); 1 draws with the
// shortcuts, each frame only where it changed ("after").
// Both start the game afresh in the same run. For a real window run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" taskset -c 0,1 build/default/bench/menu_bench
// Without a window system SDL's offscreen driver shows the same frame full screen.
#include "BenchGame.h"
#include "BenchRenderer.h"

#include "core/engine/engine_main.h"
#include "core/foundation/TLoader.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPrefsDB.h"
#include "core/shell/TSettings.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TWindowManager.h"
#include "game/app/game_entry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWarmFrames = 60;    // after the menu is up: textures uploaded, text kept
constexpr int kCountedFrames = 30;  // with fragment counting on, after the timed frames
constexpr int kGiveUpFrames = 3000;

struct MenuRun {
    benchmark::State* state = nullptr;
    bool shortcuts = true;
    enum Phase { kWaiting, kWarming, kTimed, kCounting, kDone } phase = kWaiting;
    int frames = 0;
    int total = 0;
    double processStart = 0, threadStart = 0;
    double processCpu = 0, threadCpu = 0;
    int timedFrames = 0;
    qzgpu::IssueCounts countStart;
    qzgpu::IssueCounts counted;
    bool failed = false;
};

MenuRun* gRun = nullptr;

qzgpu::Device* Device() {
    OC50::TRendererImpl* impl = OC50::TRendererImpl::GetInstance();
    return impl ? impl->GetDevice() : nullptr;
}

bool MenuIsUp() {
    OC50::TPlatform* platform = OC50::TPlatform::GetInstance();
    OC50::TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    OC50::TLoader* loader = OC50::TLoader::GetInstance();
    return top && top->FindChild("quit", -1) && (!loader || loader->IsIdle());
}

void Quit() {
    if (OC50::TPlatform* platform = OC50::TPlatform::GetInstance()) platform->PostQuitMessage(0);
}

// With one player made: without any the menu opens under the first player's dialog.
bool RunInit(const char* commandLine) {
    qzbench::WriteBenchPlayer();
    return GameInit(commandLine);
}

void RunUpdate(float seconds) {
    GameUpdate(seconds);
    MenuRun& run = *gRun;
    // The device may be made again (a mode change): each frame makes sure of its switch.
    if (qzgpu::Device* device = Device()) {
        device->SetStateFiltering(run.shortcuts);
        device->SetRedrawChangesOnly(run.shortcuts);
    }
    if (++run.total > kGiveUpFrames && run.phase < MenuRun::kTimed) {
        run.failed = true;
        run.phase = MenuRun::kDone;
        Quit();
        return;
    }
    switch (run.phase) {
        case MenuRun::kWaiting:
            if (MenuIsUp()) run.phase = MenuRun::kWarming;
            break;
        case MenuRun::kWarming:
            if (++run.frames >= kWarmFrames) {
                run.phase = MenuRun::kTimed;
                run.processStart = qzbench::ProcessCpuSeconds();
                run.threadStart = qzbench::ThreadCpuSeconds();
                if (!run.state->KeepRunning()) run.phase = MenuRun::kCounting;
                else ++run.timedFrames;
            }
            break;
        case MenuRun::kTimed:
            if (run.state->KeepRunning()) {
                ++run.timedFrames;
                break;
            }
            run.processCpu = qzbench::ProcessCpuSeconds() - run.processStart;
            run.threadCpu = qzbench::ThreadCpuSeconds() - run.threadStart;
            run.phase = MenuRun::kCounting;
            run.frames = 0;
            if (qzgpu::Device* device = Device()) {
                device->SetFragmentCounting(true);
                run.countStart = device->GetIssueCounts();
            }
            break;
        case MenuRun::kCounting:
            if (++run.frames < kCountedFrames) break;
            if (qzgpu::Device* device = Device()) {
                const qzgpu::IssueCounts end = device->GetIssueCounts();
                run.counted.draws = end.draws - run.countStart.draws;
                run.counted.primitives = end.primitives - run.countStart.primitives;
                run.counted.clears = end.clears - run.countStart.clears;
                run.counted.driverCalls = end.driverCalls - run.countStart.driverCalls;
                run.counted.fragments = end.fragments - run.countStart.fragments;
                device->SetFragmentCounting(false);
            }
            run.phase = MenuRun::kDone;
            Quit();
            break;
        case MenuRun::kDone: break;
    }
}

void BM_MainMenuFrame(benchmark::State& state) {
    MenuRun run;
    run.state = &state;
    run.shortcuts = state.range(0) != 0;
    gRun = &run;
    OC50::TRendererImpl::SetDrawShortcuts(run.shortcuts);
    const bool staged = qzbench::RunGame("qzmenubench", &RunInit, &RunUpdate);
    OC50::TRendererImpl::SetDrawShortcuts(true);
    gRun = nullptr;
    if (!staged) {
        state.SkipWithError("no staged game tree beside the program");
        return;
    }

    if (run.failed || run.timedFrames == 0) {
        state.SkipWithError("the main menu did not come up");
        return;
    }
    const double frames = run.timedFrames;
    state.counters["process_cpu_ms"] = run.processCpu * 1000 / frames;
    state.counters["main_cpu_ms"] = run.threadCpu * 1000 / frames;
    state.counters["draws"] = double(run.counted.draws) / kCountedFrames;
    state.counters["primitives"] = double(run.counted.primitives) / kCountedFrames;
    state.counters["clears"] = double(run.counted.clears) / kCountedFrames;
    state.counters["gl_calls"] = double(run.counted.driverCalls) / kCountedFrames;
    state.counters["fragments"] = double(run.counted.fragments) / kCountedFrames;
}
BENCHMARK(BM_MainMenuFrame)->ArgName("shortcuts")->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
