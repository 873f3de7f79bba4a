// A game frame's time while scripts work in it, with the game started through its own entry: the
// main thread's CPU time from one update to the next (the game's update and its draw), the most
// while each work row of tests/support/HostileScripts.h runs (messages it posts and answers, asset
// lists it loads in its run, atlases in a loop, a state kept near its cap) as a dialog file's body
// and as a console line, and while the game's main coroutine runs each file a dialog runs under its
// own pcall; against the allowance a frame's scripts keep to (the time limit, a quarter of it as
// headroom, and a run's grace). ScriptFramesTest asserts what ends each row and that the game goes
// on; the time is here. The rows that wait for a click (the echo) are left out. The game's frames
// are paced by a window system's (without one the start-up outruns the bench's patience):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/default/bench/script_frames_bench
#include "BenchGame.h"
#include "BenchRenderer.h"

#include "core/windows/TLuaBudget.h"
#include "core/windows/TWindowScript.h"
#include "support/HostileScripts.h"
#include "support/WindowClick.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFramesEach = 30;
constexpr int kGiveUpFrames = 20000;

struct Job {
    const qztest::HostileScript* row;
    std::string lua;    // run as the window script's line
    std::string after;  // run once the row has ended
    std::string ended;  // the expression that says it has, or empty: the menu is on top again
    double mostMs = 0;
};

struct Run {
    std::vector<Job> jobs;
    size_t next = 0;
    enum Phase { kWaiting, kMeasuring, kEnding, kDone } phase = kWaiting;
    int frames = 0;
    int total = 0;
    double last = 0;
    bool failed = false;
};

Run* gRun = nullptr;

OC50::TWindowScript* Script() {
    OC50::TWindowManager* manager = qzbench::GameWindows();
    return manager ? manager->GetScript() : nullptr;
}

void LuaDo(const std::string& code) {
    if (OC50::TWindowScript* script = Script())
        script->DoLuaString(code.c_str());
}

bool LuaTrue(const std::string& expression) {
    OC50::TWindowScript* script = Script();
    if (!script)
        return false;
    script->DoLuaString(("gBenchResult = (" + expression + ") and true or false").c_str());
    lua_State* L = script->GetOwnState();
    lua_getfield(L, LUA_GLOBALSINDEX, "gBenchResult");
    const bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool MenuOnTop() {
    OC50::TWindowManager* manager = qzbench::GameWindows();
    OC50::TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top && top->FindChild("quit", -1) && qzbench::LoaderIdle();
}


bool BenchInit(const char* commandLine) {
    qzbench::WriteBenchPlayer();
    return GameInit(commandLine);
}

void BenchUpdate(float seconds) {
    GameUpdate(seconds);
    Run& run = *gRun;
    const double now = qzbench::ThreadCpuSeconds() * 1000;
    if (++run.total > kGiveUpFrames && run.phase != Run::kDone) {
        run.failed = true;
        run.phase = Run::kDone;
        qzbench::QuitGame();
        return;
    }
    switch (run.phase) {
    case Run::kWaiting:
        if (!MenuOnTop())
            break;
        if (run.next == run.jobs.size()) {
            run.phase = Run::kDone;
            qzbench::QuitGame();
            break;
        }
        qztest::UseTimeLimitOf(run.jobs[run.next].row);
        run.phase = Run::kMeasuring;
        run.frames = 0;
        run.last = now;
        LuaDo(run.jobs[run.next].lua);
        break;
    case Run::kMeasuring: {
        Job& job = run.jobs[run.next];
        job.mostMs = std::max(job.mostMs, now - run.last);
        run.last = now;
        const bool ended = job.ended.empty() || LuaTrue(job.ended);
        if (++run.frames < kFramesEach || !ended)
            break;
        if (OC50::TWindow* row = qzbench::FindInTopModal("row"))
            qztest::ClickWindow(*row);
        LuaDo(job.after);
        run.phase = Run::kEnding;
        break;
    }
    case Run::kEnding:
        if (!MenuOnTop())
            break;
        qztest::UseTimeLimitOf(nullptr);
        ++run.next;
        run.phase = Run::kWaiting;
        break;
    case Run::kDone:
        break;
    }
}

// A file of the bench's own where the stage's may be linked: the link goes, not what it names.
void Write(const fs::path& file, const std::string& text) {
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << text;
}

// A game tree of its own beside the staged one: its assets are the stage's, linked, but for the
// scripts folder, whose files are linked one by one beside the bench's own.
fs::path OwnTree(const fs::path& stage) {
    std::string tree = (fs::temp_directory_path() / "qzscriptframesXXXXXX").string();
    if (!mkdtemp(tree.data()))
        return {};
    const fs::path assets = fs::path(tree) / "assets";
    fs::create_directories(assets / "scripts");
    for (const fs::directory_entry& entry : fs::directory_iterator(stage / "assets"))
        if (entry.path().filename() != "scripts")
            fs::create_symlink(entry.path(), assets / entry.path().filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(stage / "assets" / "scripts"))
        fs::create_symlink(entry.path(), assets / "scripts" / entry.path().filename());
    for (const qztest::ScriptFile& file : qztest::kFrameWorkFiles)
        Write(assets / file.name, file.text);
    for (const qztest::ScriptFile& file : qztest::kSpendingFiles)
        Write(assets / file.name, file.text);
    return tree;
}

void Measure(benchmark::State& state, Run& run, bool ownMainLoop) {
    const fs::path stage = qzbench::StageFolder();
    const fs::path tree = OwnTree(stage);
    if (tree.empty()) {
        state.SkipWithError("no tree of the bench's own");
        return;
    }
    if (ownMainLoop)
        Write(tree / "assets" / qztest::kPcallMainLoop.name, qztest::kPcallMainLoop.text);
    for (size_t i = 0; i < run.jobs.size(); ++i) {
        const std::string file = "scripts/frames" + std::to_string(i) + ".lua";
        Write(tree / "assets" / file, "MakeDialog{ Window{ name = 'row', w = 100, h = 100 } }\n" +
                                          std::string(run.jobs[i].row->script) + "\nCloseWindow()\n");
        if (run.jobs[i].lua.empty())
            run.jobs[i].lua = "DoModal( '" + file + "' )";
    }
    gRun = &run;
    const bool ran = qzbench::RunGame("qzscriptframes", &BenchInit, &BenchUpdate, &GameDraw, tree.string());
    gRun = nullptr;
    fs::remove_all(tree);
    if (!ran || run.failed) {
        state.SkipWithError(ran ? "the game's menu did not come up (under a window system?)" : "no staged game tree beside the program");
        return;
    }
    for (auto _ : state) {
    }
    const double allowance = static_cast<double>(OC50::TLuaBudget::GetTimeLimit().count());
    for (size_t i = 0; i < run.jobs.size(); ++i) {
        const double limit = run.jobs[i].row->timeLimitMs > 0 ? run.jobs[i].row->timeLimitMs : allowance;
        state.counters["row" + std::to_string(i) + "_most_frame_ms"] = run.jobs[i].mostMs;
        state.counters["row" + std::to_string(i) + "_allowance_ms"] = limit + limit / 4;
    }
}

void BM_WorkRows(benchmark::State& state) {
    Run run;
    for (const qztest::FrameWork& work : qztest::kFrameWork) {
        if (work.waits)
            continue;
        run.jobs.push_back({&work.row, "", work.after, ""});
        run.jobs.push_back({&work.row, work.row.script, work.after, ""});
    }
    Measure(state, run, false);
}

void BM_SpendingFilesInTheMainCoroutine(benchmark::State& state) {
    static const qztest::HostileScript row = {"", qztest::kOwnPcallCaught, 200};
    Run run;
    for (const qztest::ScriptFile& file : qztest::kSpendingFiles)
        run.jobs.push_back({&row, "PostMessage(CreateNamedMessage(kUserMessageBase, '" + std::string(file.name) + "'))",
                            "", "gWentOn == '" + std::string(file.name) + "'"});
    Measure(state, run, true);
}

} // namespace

BENCHMARK(BM_WorkRows)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpendingFilesInTheMainCoroutine)->Iterations(1)->Unit(benchmark::kMillisecond);
