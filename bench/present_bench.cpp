// What the present costs: frames of the game run through its own entry in this process on the gl
// device, each measured twice in fresh starts of the game: as it runs (window_copy:1) and with the
// copy into the window and its showing left out (window_copy:0): the frame drawn and rasterised
// (flushed at its present, as showing it would) but neither copied nor shown, the frame's own
// drawing alone.
// CPU time per frame of the whole process (the GL driver copies and rasterises on threads of its
// own) and of the main thread. The game's clock moves 16 ms a frame from the same start in every
// run, as on a 60 Hz display, so each run draws the same frames whatever a frame costs.
//   scene:0  the main menu, still: its clock stops once the menu is up, so nothing passes
//   scene:1  level 1 in play (from the menu's Play, the meta map's Start, the cut scene's Skip and
//            the start panel's Play; measured once the first guests sit)
//   scene:2  the main menu under a burst of click sparkles, a new one every few frames
//   scene:3  the main menu as a player sees it: measured once a ship and a gull are on the sea,
//            while they and the others pass
//   full_screen:0  a 1024x768 window; full_screen:1  full screen on the X screen, letterboxed
//            and scaled where the screen has another size
// BM_PeerMenuFrame runs bench/peer, the peer engine drawing the same menu whole every frame, in a
// 1024x768 window beside the game's rows: its process CPU per frame (skipped without the peer
// engine's program, love). The label says how the window system lets a part of a frame be shown,
// the back buffer's size and whether it is shown full screen. Run it under Xvfb on a screen larger
// than the window (a 1024x768 window does not fit a 1024x768 screen and goes full screen there),
// and full screen on other sizes:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/present_bench
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/default/bench/present_bench --benchmark_filter=full_screen:1
#include "BenchGame.h"
#include "BenchRenderer.h"

#include "game/app/TClickSparkles.h"
#include "game/screens/menu/TMainMenu.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"
#include "platform/gpu/gl/gpu_device_gl.h"
#include "platform/os/os_clock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr int kWarmFrames = 60;
constexpr int kSettleFrames = 170;  // the level's first guests come in and sit down
// A ship and a gull are out within about 15 s of the game's clock.
constexpr int kGiveUpFrames = 5000;
constexpr int kPressGap = 10;     // frames between two presses, so each screen settles
constexpr int kSparkleGap = 4;    // frames between two clicks of the burst
constexpr int kTimedFrames = 300;
constexpr const char* kRoad[] = {"play", "btn_start", "btn_skip", "play"};
constexpr uint64_t kClockStartMs = 1000000;
constexpr uint64_t kFrameMs = 16;

enum Scene { kIdleMenu = 0, kLevel = 1, kBurst = 2, kPassing = 3 };

struct PresentRun {
    benchmark::State* state = nullptr;
    Scene scene = kIdleMenu;
    bool windowCopy = true;
    bool fullScreen = false;
    bool clockRuns = true;
    enum Phase { kDriving, kWarming, kTimed, kDone } phase = kDriving;
    size_t step = 0;
    int frames = 0, total = 0, sincePress = 0, clicks = 0;
    double processStart = 0, threadStart = 0, processCpu = 0, threadCpu = 0;
    int timedFrames = 0;
    bool failed = false;
    std::string windowSystem;  // and the back buffer's size, in a window or full screen
};

PresentRun* gRun = nullptr;
std::atomic<uint64_t> gNow{kClockStartMs};

bool RunInit(const char* commandLine) {
    qzbench::WriteBenchPlayer();
    if (gRun->fullScreen) {
        OC50::TPrefsDB prefs(true);
        prefs.SetInt("fullscreen", 1, -1, true);
        prefs.Commit();
    }
    return GameInit(commandLine);
}

bool MenuIsUp() { return qzbench::FindInTopModal("quit") && qzbench::LoaderIdle(); }

// Whether one of the passes stands on the sea, past its wait.
bool OneOnTheSea(const TSceneryHolder* holder) {
    if (!holder) return false;
    for (const auto& pass : holder->GetObjects()) {
        const float x = pass->GetPosition().x;
        if (pass->GetAppearDelay() <= 0.0f && x > 0.0f && x < 1024.0f) return true;
    }
    return false;
}

bool ShipAndGullOut() {
    const auto* menu = dynamic_cast<TMainMenu*>(qzbench::FindGameWindow("mainmenu"));
    return menu && OneOnTheSea(menu->GetShips()) && OneOnTheSea(menu->GetSeagulls());
}

// True once the scene is there to be measured.
bool Drive(PresentRun& run) {
    if (++run.sincePress < kPressGap || !qzbench::LoaderIdle()) return false;
    // The warning that the display has no 1024 by 768 mode may come up over the menu.
    if (qzbench::FindInTopModal("resolutionfail") && qzbench::PressInTopModal("ok")) {
        run.sincePress = 0;
        return false;
    }
    if (run.scene == kPassing) return MenuIsUp() && ShipAndGullOut();
    if (run.scene != kLevel) return MenuIsUp();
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
    if (run.clockRuns) gNow += kFrameMs;
    if (++run.total > kGiveUpFrames && run.phase < PresentRun::kTimed) {
        run.failed = true;
        run.phase = PresentRun::kDone;
        qzbench::QuitGame();
        return;
    }
    // The device may be made again (a mode change): each frame makes sure of its switch.
    if (auto* gl = dynamic_cast<qzgpu::GlDevice*>(qzbench::GameDevice())) {
        gl->SetWindowCopy(run.windowCopy);
        const qzgpu::PresentParams& params = gl->GetPresentParams();
        run.windowSystem = gl->WindowSystemName() + " " + std::to_string(params.width) + "x" +
                           std::to_string(params.height) + (params.fullscreen ? " full screen" : " window");
    }
    switch (run.phase) {
        case PresentRun::kDriving:
            if (!Drive(run)) break;
            run.phase = PresentRun::kWarming;
            run.clockRuns = run.scene != kIdleMenu;
            [[fallthrough]];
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
    run.fullScreen = state.range(2) == 1;
    gRun = &run;
    gNow = kClockStartMs;
    qzos::SetMonotonicSource([] { return gNow.load(); });
    const bool staged = qzbench::RunGame("qzpresentbench", &RunInit, &RunUpdate);
    qzos::SetMonotonicSource({});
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
    ->ArgNames({"scene", "window_copy", "full_screen"})
    ->ArgsProduct({{kIdleMenu, kPassing, kLevel, kBurst}, {1, 0}, {0, 1}})
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMillisecond);

// The peer engine's frame of the main menu, each of its layers drawn whole, in a program of its own
// (bench/peer/main.lua says what it draws); it prints its process CPU per frame.
void BM_PeerMenuFrame(benchmark::State& state) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path assets = self.parent_path().parent_path() / "stage" / "assets";
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "qzpresentbench_peer.txt";
    const std::string command = "love '" + std::string(QZ_PEER_DIR) + "' '" + assets.string() + "' idle " +
                                std::to_string(kTimedFrames) + " > '" + out.string() + "' 2>/dev/null";
    for (auto _ : state) {
        if (std::system("command -v love > /dev/null") != 0) {
            state.SkipWithError("the peer engine (love) is not installed");
            return;
        }
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the peer engine's menu did not run");
            return;
        }
    }
    std::ifstream file(out);
    std::string line, word;
    double ms = -1;
    while (std::getline(file, line))
        if (line.rfind("peer_idle_menu ", 0) == 0) std::istringstream(line.substr(line.find('=') + 1)) >> ms;
    std::filesystem::remove(out, error);
    if (ms < 0) {
        state.SkipWithError("the peer engine printed no figure");
        return;
    }
    state.counters["process_cpu_ms"] = ms;
}
BENCHMARK(BM_PeerMenuFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
