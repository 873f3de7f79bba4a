// How far past its time a script run goes: the CPU time of a run of each hostile row the tests
// end on its time (tests/support/HostileScripts.h: one costly instruction, a sort, loops of one
// costly native call), at the row's own limit; of a frame of five endless runs, which share one
// allowance and its headroom; and of a run of another state inside a run, which takes what its
// outer run has left. The tests assert what ends each run and with which line; the time is here.
//   build/default/bench/script_time_bench
#include "core/windows/TLuaBudget.h"
#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"
#include "support/HostileScripts.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>

using namespace OC50;

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Runs that end on their time, not their count.
TScriptLimits Limits() {
    TScriptLimits limits;
    limits.budget.instructions = 2000000000;
    limits.budget.grace = 100000;
    return limits;
}

// What a run took, in the counters: its CPU time, its limit, and how far past the limit it went.
void Report(benchmark::State& state, double cpuMs, double limitMs) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpuMs / runs;
    state.counters["limit_ms"] = limitMs;
    state.counters["past_ms"] = cpuMs / runs - limitMs;
}

void BM_RowPastItsTime(benchmark::State& state, const qztest::HostileScript* row) {
    const qztest::ScopedScriptTimeLimit limit(*row);
    double cpu = 0;
    for (auto _ : state) {
        TScript script(nullptr, Limits());
        const double start = ThreadCpuMs();
        script.DoLuaString(row->script);
        cpu += ThreadCpuMs() - start;
    }
    Report(state, cpu, row->timeLimitMs);
}

void BM_FrameOfFiveEndlessRuns(benchmark::State& state) {
    const qztest::HostileScript row{"", qztest::kPastItsTime, 200};
    const qztest::ScopedScriptTimeLimit limit(row);
    TScript script(nullptr, Limits());
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuMs();
        {
            const TLuaBudget::TFrame frame;
            for (int i = 0; i < 5; ++i) script.DoLuaString("while true do end");
        }
        cpu += ThreadCpuMs() - start;
    }
    // The allowance and the headroom the runs after it share.
    Report(state, cpu, row.timeLimitMs + static_cast<double>(TLuaBudget::Headroom().count()));
}

// A run of another state, bound as a native of the outer one.
class Inner : public TLuaBindable {
public:
    explicit Inner(lua_State* L) { LuaBindMember(L, "RunInner", this, &Inner::RunInner); }
    void RunInner() {
        TScript script(nullptr, Limits());
        script.DoLuaString("pcall(function() while true do end end)");
    }
};

void BM_RunOfAnotherStateInsideARun(benchmark::State& state) {
    const qztest::HostileScript row{"", qztest::kPastItsTime, 200};
    const qztest::ScopedScriptTimeLimit limit(row);
    TScript script(nullptr, Limits());
    Inner inner(script.GetOwnState());
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuMs();
        script.DoLuaString("for i = 1, 1e9 do RunInner() end");
        cpu += ThreadCpuMs() - start;
    }
    Report(state, cpu, row.timeLimitMs);
}

const bool kRegistered = [] {
    int index = 0;
    for (const qztest::HostileScript& row : qztest::kHostileScripts) {
        ++index;
        if (row.timeLimitMs <= 0 || std::strcmp(row.line, qztest::kPastItsTime) != 0)
            continue;
        benchmark::RegisterBenchmark(("BM_RowPastItsTime/row:" + std::to_string(index)).c_str(), BM_RowPastItsTime, &row)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK(BM_FrameOfFiveEndlessRuns)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunOfAnotherStateInsideARun)->Iterations(3)->Unit(benchmark::kMillisecond);
