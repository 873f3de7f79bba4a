// The game's start up to the main menu's first frame, run through its own entry in this process on
// the gl device: the time from the process's exec (wall, from the kernel's start time) and the
// process's CPU time (every thread: the loader and the GL driver's rasteriser included) up to the
// present of the first frame that draws the main menu; and of the menu part's load, from the loading
// screen's queue to that frame: the images its group holds, images per second of wall and of CPU
// time, and per image decoded meanwhile (the group's and those the menu's windows ask for) the
// bytes of pixels that the CPU zero-filled ahead of writing them, copied or converted, and handed
// to the driver. The time the bench takes to write its player (bench_setup_ms) is not counted.
// One iteration: a start is measured once per process, so
// run the program several times and take the median, e.g. under Xvfb:
//   for i in 1 2 3 4 5; do xvfb-run -a -s "-screen 0 1280x1024x24" build/default/bench/menu_load_bench; done
#include "BenchGame.h"
#include "BenchRenderer.h"

#include "game/core/data/TResourceManager.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <time.h>

namespace {

constexpr int kGiveUpFrames = 3000;

struct LoadRun {
    bool loading = false, drawn = false, done = false;
    int frames = 0;
    uint32_t images = 0;
    double loadWall = 0, loadCpu = 0;
    double wallAtMenu = 0, cpuAtMenu = 0;
    double setupWall = 0, setupCpu = 0;
    double loadWallEnd = 0, loadCpuEnd = 0;
    uint64_t decoded = 0, zeroed = 0, copied = 0, uploaded = 0;
};

LoadRun* gRun = nullptr;

double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's start in seconds of the boot-time clock (field 22 of /proc/self/stat, in ticks).
double ProcessStartSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void Snapshot(uint64_t& decoded, uint64_t& zeroed, uint64_t& copied, uint64_t& uploaded) {
    const qzgpu::PixelTraffic& t = qzgpu::GetPixelTraffic();
    decoded = t.images;
    zeroed = t.zeroed;
    copied = t.copied;
    uploaded = t.uploaded;
}

// The bench's player is written into a fresh data folder here (a returning player's is already
// there): its time is the bench's, kept apart from the game's.
bool RunInit(const char* commandLine) {
    const double wall = MonotonicSeconds(), cpu = qzbench::ProcessCpuSeconds();
    qzbench::WriteBenchPlayer();
    gRun->setupWall = MonotonicSeconds() - wall;
    gRun->setupCpu = qzbench::ProcessCpuSeconds() - cpu;
    return GameInit(commandLine);
}

// The loading screen fills the queue when it is made; its timer loads from it later.
void WatchQueue() {
    LoadRun& run = *gRun;
    TResourceManager* resources = TResourceManager::GetInstance();
    if (!run.loading && !run.done && resources && !resources->GetLoadQueue().empty()) {
        run.loading = true;
        for (const auto& [path, kind] : resources->GetLoadQueue())
            if (kind == TResourceManager::kAssetTexture || kind == TResourceManager::kAssetAnimatedTexture)
                ++run.images;
        run.loadWall = MonotonicSeconds();
        run.loadCpu = qzbench::ProcessCpuSeconds();
        uint64_t d, z, c, u;
        Snapshot(d, z, c, u);
        run.decoded = d, run.zeroed = z, run.copied = c, run.uploaded = u;
    }
}

// The main loop presents after the draw callback and calls the update callback next: the first
// update after the menu's first frame is the moment that frame is on screen (the software
// rasteriser does its work at the present).
void TakeMenuShown(LoadRun& run) {
    run.wallAtMenu = MonotonicSeconds();
    run.cpuAtMenu = qzbench::ProcessCpuSeconds();
    uint64_t d, z, c, u;
    Snapshot(d, z, c, u);
    run.decoded = d - run.decoded, run.zeroed = z - run.zeroed, run.copied = c - run.copied,
    run.uploaded = u - run.uploaded;
    qzbench::QuitGame();
}

void RunUpdate(float seconds) {
    LoadRun& run = *gRun;
    if (run.drawn) {
        if (!run.done) {
            run.done = true;
            TakeMenuShown(run);
        }
        return;
    }
    WatchQueue();
    GameUpdate(seconds);
    WatchQueue();
    if (++run.frames > kGiveUpFrames) qzbench::QuitGame();
}

void RunDraw() {
    GameDraw();
    LoadRun& run = *gRun;
    if (run.drawn || !run.loading || !qzbench::FindGameWindow("mainmenu")) return;
    run.drawn = true;
}

void BM_StartToMenu(benchmark::State& state) {
    const double start = ProcessStartSeconds();
    LoadRun run;
    gRun = &run;
    for (auto _ : state) {
        if (!qzbench::RunGame("qzmenuloadbench", &RunInit, &RunUpdate, &RunDraw)) {
            state.SkipWithError("no staged game tree beside the program");
            break;
        }
    }
    gRun = nullptr;
    if (!run.done) {
        state.SkipWithError("the main menu did not come up");
        return;
    }
    const double decoded = run.decoded ? double(run.decoded) : 1.0;
    const double loadWall = run.wallAtMenu - run.loadWall, loadCpu = run.cpuAtMenu - run.loadCpu;
    state.counters["exec_to_menu_ms"] = (run.wallAtMenu - start - run.setupWall) * 1000;
    state.counters["cpu_to_menu_ms"] = (run.cpuAtMenu - run.setupCpu) * 1000;
    state.counters["bench_setup_ms"] = run.setupWall * 1000;
    state.counters["menu_images"] = run.images;
    state.counters["menu_load_ms"] = loadWall * 1000;
    state.counters["menu_load_cpu_ms"] = loadCpu * 1000;
    state.counters["images_per_s"] = double(run.decoded) / loadWall;
    state.counters["images_per_cpu_s"] = double(run.decoded) / loadCpu;
    state.counters["images_decoded"] = double(run.decoded);
    state.counters["zeroed_per_image"] = double(run.zeroed) / decoded;
    state.counters["copied_per_image"] = double(run.copied) / decoded;
    state.counters["uploaded_per_image"] = double(run.uploaded) / decoded;
}
BENCHMARK(BM_StartToMenu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
