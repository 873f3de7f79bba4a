// Cost of a native member bound into Lua, called from a Lua loop, against a plain Lua call.
#include <benchmark/benchmark.h>

#include <string>

#include "core/windows/TScript.h"
#include "core/windows/lua_binding.h"

using namespace OC50;

namespace {

// Its methods cover three binding shapes: an int argument with no result, a TString passed in and
// returned, and a member that takes the lua_State and reads the stack itself.
class Counter : public TLuaBindable {
public:
    void Add(int value) { total += value; }
    TString Name(TString text) { return text; }
    int Raw(lua_State* L) {
        // lua_tonumber gives 0 for a value that is not convertible to a number, so a bad argument
        // adds nothing.
        total += static_cast<long long>(lua_tonumber(L, 1));
        return 0;
    }
    // Wider than int because one run adds 1 to 10000, which is 50,005,000; a 32-bit sum would
    // overflow on the 43rd run.
    long long total = 0;
};

// Runs `body` (with i as the loop variable) state.range(0) times per iteration.
void RunLoop(benchmark::State& state, const char* setup, const char* body) {
    TScript script;
    Counter counter;
    lua_State* L = script.GetOwnState();
    LuaBindMember(L, "Add", &counter, &Counter::Add);
    LuaBindMember(L, "Name", &counter, &Counter::Name);
    LuaBindMember(L, "RawAdd", &counter, &Counter::Raw);
    luaL_dostring(L, setup);
    // The chunk receives the call count through `...`, so "Add(i)" becomes "local n = ... for i =
    // 1, n do Add(i) end".
    const std::string code = std::string("local n = ... for i = 1, n do ") + body + " end";
    luaL_loadstring(L, code.c_str());
    // luaL_ref pops the compiled chunk into the registry. lua_pcall consumes the function it
    // calls, so each iteration fetches it again without recompiling.
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    const auto calls = state.range(0);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_pushnumber(L, static_cast<lua_Number>(calls));
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    benchmark::DoNotOptimize(counter.total);
    state.SetItemsProcessed(state.iterations() * calls);
}

void BM_LuaFunctionCall(benchmark::State& state) {
    RunLoop(state, "total = 0 function LuaAdd(v) total = total + v end", "LuaAdd(i)");
}

void BM_BoundMemberVoidInt(benchmark::State& state) {
    RunLoop(state, "", "Add(i)");
}

void BM_BoundMemberRaw(benchmark::State& state) {
    RunLoop(state, "", "RawAdd(i)");
}

void BM_BoundMemberStringRoundTrip(benchmark::State& state) {
    RunLoop(state, "", "Name('window')");
}

} // namespace

BENCHMARK(BM_LuaFunctionCall)->Arg(10000);
BENCHMARK(BM_BoundMemberVoidInt)->Arg(10000);
BENCHMARK(BM_BoundMemberRaw)->Arg(10000);
BENCHMARK(BM_BoundMemberStringRoundTrip)->Arg(10000);
