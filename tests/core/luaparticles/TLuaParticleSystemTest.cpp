// The Lua particle system on a recording renderer: scripts compiled into sequences, particles
// spawned and animated, the library's helpers, the shared-state mode, and bad scripts.
#include "core/foundation/TAsset.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TRandom.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/particles/T2dParticleRenderer.h"
#include "core/particles/TParticleCollection.h"
#include "core/particles/particle_functions.h"
#include "core/windows/LuaTestSupport.h"
#include "core/luaparticles/LuaParticleTestSupport.h"
#include "support/HostileScripts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

using namespace OC50;
using qztest::Eval;

namespace {

// A two-float external parameter, as the game's emitters are.
class FixedVector : public TParticleFunction {
public:
    FixedVector(float x, float y) : mValue{x, y} {}
    uint8_t GetSize(uint8_t, const uint8_t*) override { return 2; }
    bool Evaluate(TParticleEnvironment*, TParticleOutput* out) override { return out->Push(mValue, 2); }

private:
    float mValue[2];
};

class LuaParticleTest : public testing::Test {
protected:
    void SetUp() override { qztest::UseFixedRandomKey(); }

    // A system on a recording renderer the test keeps.
    std::unique_ptr<TLuaParticleSystem> Make() {
        renderer = std::make_unique<qztest::RecordingParticleRenderer>();
        return std::make_unique<TLuaParticleSystem>(renderer.get());
    }

    void AddSample(const char* name) {
        files.Add(name, qztest::ReadSourceFile(std::string(QZ_SOURCE_DIR) + "/assets/" + name));
    }

    qztest::LogCapture log;
    qztest::MemoryFiles files;
    // Declared after the log: systems made by a test go before it.
    std::unique_ptr<qztest::RecordingParticleRenderer> renderer;
};

// The sample effect after 120 frames of 16 ms from a fixed seed: the live count and a hash of
// every live record, the same in either mode (the script and the draws do not depend on it).
TEST_F(LuaParticleTest, SparkleMatchesTheRecordedStateInBothModes) {
    // Reviewed: the newest sparks are 432 ms old (emission ended at 1.5 s), half-way from orange
    // to red, falling.
    constexpr int kRecordedCount = 98;
    constexpr uint64_t kRecordedHash = 17268760734031488649ull;
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("lpsonescript ") + mode);
        qztest::ScopedSetting shared("lpsonescript", mode);
        qztest::UseFixedRandomKey();
        AddSample("fx/sparkle.lua");
        TLuaParticleSystem system(nullptr);
        ASSERT_TRUE(system.LoadScript("fx/sparkle.lua"));
        for (int step = 0; step < 120; ++step) system.Update(16);
        EXPECT_FALSE(log.Contains("Lua Error")) << log.Text();
        EXPECT_FALSE(log.Contains("refused")) << log.Text();
        EXPECT_EQ(system.GetCollection()->GetCount(), kRecordedCount);
        EXPECT_EQ(qztest::HashLiveRecords(system), kRecordedHash);
        EXPECT_FALSE(system.IsDone());
        // Emission stops at 1.5 s and the longest life is 1.4 s: the effect ends by itself.
        for (int step = 0; step < 120 && !system.IsDone(); ++step) system.Update(16);
        EXPECT_TRUE(system.IsDone());
        EXPECT_EQ(system.GetCollection()->GetCount(), 0);
    }
}

TEST_F(LuaParticleTest, SpawningCarriesFractionsAndStopsAtAFullPool) {
    struct Case {
        const char* what;
        int records;  // -1: SetNumParticles never called
        std::vector<float> requests;
        int live;
        float pending;
    };
    const Case cases[] = {
        {"0.5 twice spawns one", 8, {0.5f, 0.5f}, 1, 0.0f},
        {"0.25 five times spawns one, then one more", 8, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, 2, -0.75f},
        {"3 into two free records", 2, {3.0f}, 2, 0.0f},
        {"before SetNumParticles", -1, {5.0f}, 0, 0.0f},
        {"a pool of 0 records", 0, {5.0f}, 0, 0.0f},
        {"NaN is not counted", 8, {std::nanf(""), 1.0f}, 1, 0.0f},
        {"infinity fills the pool", 4, {INFINITY}, 4, 0.0f},
        {"a deficit carries over", 8, {-2.0f, 3.0f}, 1, 0.0f},
        {"-1e30 is not counted", 8, {-1e30f, 1.0f}, 1, 0.0f},
        {"-infinity is not counted", 8, {-INFINITY, 1.0f}, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto system = Make();
        if (c.records >= 0) system->LoadScript(("SetNumParticles(" + std::to_string(c.records) + ")").c_str());
        for (float r : c.requests) system->CreateParticles(r);
        EXPECT_EQ(system->GetCollection()->GetCount(), c.live);
        EXPECT_EQ(system->GetPendingSpawn(), c.pending);
    }
}

TEST_F(LuaParticleTest, GeneratorsAndTimeoutsCountAsTheLibrarySays) {
    auto system = Make();
    system->LoadScript(
        "g = NewParticleGenerator()\n"
        "function Run(f, ...) local out = {} for i = 1, select('#', ...) do out[i] = tostring(f(select(i, ...))) end return table.concat(out, ',') end\n"
        "first = g\n"
        "h = NewParticleGenerator()\n");
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        // rate 20, 16 ms frames: 0, 0, 0, 1 and the remainder kept
        {"Run(function() return g(20, 16) end, 1, 2, 3, 4, 5, 6, 7)", "0,0,0,1,0,0,1"},
        // rate 0 or less spawns nothing and does not spoil the accumulator (NaN before)
        {"Run(function(r) return h(r, 16) end, 0, -5, 0/0, 20, 20, 20, 20)", "0,0,0,0,0,0,1"},
        {"ParticlesPerSecond == h and ParticlesPerSecond ~= first", "true"},
        // 0.05 s called every 0.016 s: false four times, then true for good
        {"Run(NewTimeout(0.05), 0.016, 0.016, 0.016, 0.016, 0.016, 0.016)", "false,false,false,false,true,true"},
        {"Run(NewTimeout(0), 0.016, 0.016)", "false,true"},
        {"kBlendAdditiveAlpha", "2"},
        {"kBlendNormal .. kBlendOpaque .. kBlendSubtractive .. kBlendMultiplicative .. kBlendMode", "0134blendmode"},
        {"GUI_Slider(3, 'ignored', 9)", "3"},
        {"select('#', GUI_ColorPick(0.1, 0.2, 0.3, 0.4)) .. GUI_Texture('a.png') .. GUI_Select(2) .. GUI_PickTexture('b')", "4a.png2b"},
        {"GUI_Graph(ValueMT) == ValueMT", "true"},
        // a comparison of two values is a Lua boolean; fLess builds the command
        {"Vec2(1, 2) < Vec2(3, 4)", "true"},
        {"fLess(1, 2).cmd .. fGreater(1, 2).cmd .. fGreater(1, 2).params[1] .. fGreaterEqual(1, 2).cmd", "fLess" "fLess" "2" "fLessEqual"},
        {"(pPosition + 1).cmd .. (pPosition - 1).cmd .. (2 * pPosition).cmd .. (pPosition / 2).cmd", "addsubmuldiv"},
        // Lua hands __unm its operand twice: "unm" keeps one
        {"#(-pPosition).params .. #(-Vec2(1, 2)).params", "11"},
        {"pScale[1].cmd .. pScale[1].params[1] .. Vec2(1, 2)[2] .. Color(1, 2, 3, 4)[1] .. (pScale + 1)[2].cmd", "index421vindex"},
        {"CreateValue('x', {1}).cmd .. #Value(3)", "x1"},
        {"getmetatable(Value(3)) == ValueMT and getmetatable(pScale) == ParticleMemberMT", "true"},
        {"type(Update) .. type(pPosition.Init) .. type(pPosition.nothing)", "functionfunctionnil"},
        {"select(2, GetParticleMemberParts(pColor)) .. GetParticleMemberParts(pColor)", "45"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(*system, c.expression), c.expected) << c.expression;
}

TEST_F(LuaParticleTest, BlendModeAndOptionsReachTheRenderer) {
    auto system = Make();
    system->LoadScript(
        "SetBlendMode(kBlendAdditiveAlpha)\n"
        "SetRendererOption2('other', 7)\n"
        "SetRendererOption4('four', 1, 2, 3, 4, 5)\n"
        "SetRendererOption3('few', 1)\n");
    ASSERT_EQ(renderer->options.size(), 4u);
    EXPECT_EQ(renderer->options[0].name, "blendmode");
    EXPECT_EQ(renderer->options[0].values, (std::array<float, 4>{2, 0, 0, 0}));
    EXPECT_EQ(renderer->options[1].values, (std::array<float, 4>{7, 0, 0, 0}));
    EXPECT_EQ(renderer->options[2].values, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(renderer->options[3].values, (std::array<float, 4>{1, 0, 0, 0}));

    // The system's own renderer takes the mode.
    TLuaParticleSystem own(nullptr);
    own.LoadScript("SetBlendMode(kBlendAdditiveAlpha + 0.9)");
    EXPECT_EQ(static_cast<T2dParticleRenderer*>(own.GetRenderer())->GetBlendMode(), 2);
}

TEST_F(LuaParticleTest, CompilingValuesAppendsEntriesInPostfixOrder) {
    auto system = Make();
    system->LoadScript("pWide = Allocate(4)");
    struct Case {
        const char* value;
        const char* answer;      // what CompileParam answers, as Lua prints it ("none": no value)
        std::vector<std::string> classes;  // entries appended, in order
    };
    const Case cases[] = {
        {"{1, 2}", "2", {"TParticleFunction"}},
        {"{1, 2, 3}", "3", {"TParticleFunction"}},
        {"Color(1, 0, 0, 1)", "4", {"TParticleFunction"}},
        {"{}", "none", {}},
        {"{1, 2, 3, 4, 5}", "none", {}},
        {"Value(3)", "1", {"TParticleFunction"}},
        {"'2.5'", "1", {"TParticleFunction"}},
        {"'abc'", "0", {}},
        {"true", "0", {}},
        {"print", "0", {}},
        {"pWide", "4", {"TParticleFunction"}},
        {"pPosition + fTimeScale(pWide)", "2", {"TParticleFunction", "TParticleFunction", "FTimeScale", "FAdd"}},
        {"{ 1, 'x' }", "1", {"TParticleFunction", "FVec"}},
        {"fLess(pScale, 2)", "1", {"TParticleFunction", "TParticleFunction", "FLt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const size_t before = system->GetCompileList().size();
        EXPECT_EQ(Eval(*system, std::string("(select('#', CompileParam(") + c.value + ")) == 0 and 'none') or CompileParam(" + c.value + ")"),
                  c.answer);
        // Compiled twice above when it answered: look at the second half.
        const auto& list = system->GetCompileList();
        const size_t added = (list.size() - before) / (std::string(c.answer) == "none" ? 1 : 2);
        ASSERT_EQ(added, c.classes.size());
        for (size_t i = 0; i < added; ++i) EXPECT_EQ(list[before + i].function->GetClassName(), c.classes[i]) << i;
    }
    // Entries of more than three arguments keep their sizes in the pool.
    Eval(*system, "CompileParam(fVec(1, 2, 3, 4))");
    const TParticleStreamEntry& last = system->GetCompileList().back();
    EXPECT_EQ(last.argumentCount, 4);
    ASSERT_NE(last.poolSizes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(last.poolSizes, last.poolSizes + 4), (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST_F(LuaParticleTest, InitAndAnimFillTheirSequencesAndRun) {
    auto system = Make();
    ASSERT_TRUE(system->LoadScript(
        "pAge = Allocate(1)\n"
        "pNeg = Allocate(1)\n"
        "SetNumParticles(4)\n"
        "pAge:Init(fAge())\n"
        "pNeg:Init(-Value(3))\n"
        "Init(fAge())\n"
        "pAge:Anim(pAge + fAge())\n"
        "Anim(fExpire(fLess(40, pAge)))\n"));
    EXPECT_FALSE(log.Contains("Lua")) << log.Text();
    EXPECT_EQ(system->GetSpawnSequence().size(), 2u + 3u + 4u + 1u);
    EXPECT_EQ(system->GetAnimationSequence().size(), 6u + 4u);
    EXPECT_TRUE(system->GetCompileList().empty());

    system->CreateParticles(1);
    auto records = qztest::LiveRecords(*system);
    ASSERT_EQ(records.size(), 1u);
    // The renderer's defaults, then the spawn sequence: age 0 at spawn, the negated constant.
    EXPECT_EQ(std::vector<float>(records[0].begin(), records[0].begin() + 10),
              (std::vector<float>{0, 0, 0, -1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(records[0][10], 0.0f);
    EXPECT_EQ(records[0][11], -3.0f);

    // Negative milliseconds count as none.
    system->Update(-500);
    EXPECT_EQ(qztest::LiveRecords(*system)[0][10], 0.0f);
    system->Update(16);
    system->Update(16);
    EXPECT_EQ(qztest::LiveRecords(*system)[0][10], 32.0f);
    // Expired in this frame: back on the free list, nothing left to draw.
    system->Update(16);
    EXPECT_EQ(system->GetCollection()->GetCount(), 0);
    EXPECT_EQ(system->GetCollection()->GetFreeList().Size(), 4u);
    system->Draw(TVec3(1, 2, 3));
    EXPECT_TRUE(renderer->draws.empty());
    system->CreateParticles(2);
    system->SetAlpha(0.25f);
    system->Draw(TVec3(1, 2, 3));
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(renderer->draws[0].particles, 2);
    EXPECT_EQ(renderer->draws[0].capacity, 4);
    EXPECT_EQ(renderer->draws[0].alpha, 0.25f);
}

TEST_F(LuaParticleTest, AlphaIsClamped) {
    auto system = Make();
    const std::pair<float, float> cases[] = {{1.7f, 1.0f}, {-2.0f, 0.0f}, {0.5f, 0.5f}, {std::nanf(""), 0.0f}, {INFINITY, 1.0f}};
    for (const auto& [in, out] : cases) {
        system->SetAlpha(in);
        EXPECT_EQ(system->GetAlpha(), out) << in;
    }
}

TEST_F(LuaParticleTest, ExternalParametersGetNegativeBases) {
    auto system = Make();
    FixedVector locus(5, 6);
    FixedVector up(0, -1);
    EXPECT_EQ(system->AddExternalParameter("dLocus", &locus), -1);
    EXPECT_EQ(system->AddExternalParameter("dUp", &up), -2);
    EXPECT_EQ(locus.GetName(), TString("dLocus"));
    EXPECT_EQ(system->GetExternal(-1), &locus);
    EXPECT_EQ(system->GetExternal(-2), &up);
    EXPECT_EQ(system->GetExternal(-3), nullptr);
    EXPECT_EQ(system->GetExternal(0), nullptr);
    EXPECT_EQ(Eval(*system, "table.concat({GetParticleMemberParts(dLocus)}, ',') .. ';' .. table.concat({GetParticleMemberParts(dUp)}, ',')"),
              "-1,2;-2,2");
    ASSERT_TRUE(system->LoadScript("SetNumParticles(2)\npPosition:Init(dLocus + dUp)\n"));
    system->CreateParticles(1);
    EXPECT_EQ(qztest::LiveRecords(*system)[0][0], 5.0f);
    EXPECT_EQ(qztest::LiveRecords(*system)[0][1], 5.0f);
}

TEST_F(LuaParticleTest, ScriptFilesLoadWithTheirFolderOnTheModulePath) {
    files.Add("fx/helper", "helperLoaded = 'yes'\n");
    files.Add("fx/uses_helper.lua", "require('helper')\n");
    files.Add("toplevel.lua", "loaded = 'top'\n");
    files.Add("fx/broken.lua", "this is not lua\n");
    struct Case {
        const char* script;
        bool answer;
        const char* global;
        const char* value;
        const char* path;
    };
    const Case cases[] = {
        {"fx/uses_helper.lua", true, "helperLoaded", "yes", "fx/?;fx/?"},
        {"toplevel.lua", true, "loaded", "top", "?;fx/?"},
        {"fx/missing.lua", false, "loaded", "nil", nullptr},
        {"fx/broken.lua", false, "loaded", "nil", nullptr},
        {"direct = 'text'", true, "direct", "text", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto system = Make();
        EXPECT_EQ(system->LoadScript(c.script), c.answer);
        EXPECT_EQ(Eval(*system, c.global), c.value);
        if (c.path) { EXPECT_EQ(Eval(*system, "package.path"), c.path); }
    }
    EXPECT_TRUE(log.Contains("ERROR: TLuaParticleSystem: cannot load fx/broken.lua"));
}

TEST_F(LuaParticleTest, SharedStateRunsEachSystemsUpdateUnderItsId) {
    EXPECT_EQ(TLuaParticleSystem::SharedUpdateCall(3, 16), TString("Update3(0.016000);"));
    EXPECT_EQ(TLuaParticleSystem::SharedUpdateCall(0, 1001), TString("Update0(1.001000);"));

    qztest::ScopedSetting shared("lpsonescript", "1");
    const char* script =
        "SetNumParticles(8)\n"
        "local calls = 0\n"
        "function Update(seconds) calls = calls + 1; CreateParticles(1); last = seconds; if calls == 2 then Done() end end\n";
    auto a = std::make_unique<TLuaParticleSystem>(nullptr);
    ASSERT_TRUE(a->LoadScript(script));
    auto b = std::make_unique<TLuaParticleSystem>(nullptr);
    ASSERT_TRUE(b->LoadScript(script));
    EXPECT_EQ(a->GetScript(), b->GetScript());
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    const std::string updateA = "Update" + std::to_string(a->GetId());
    const std::string updateB = "Update" + std::to_string(b->GetId());
    EXPECT_EQ(Eval(*a, "type(" + updateA + ") .. type(" + updateB + ") .. tostring(" + updateA + " ~= " + updateB + ")"),
              "functionfunctiontrue");

    // Spawning and finishing act on the system updated, though b ran Init last.
    a->Update(16);
    EXPECT_EQ(Eval(*a, "last"), "0.016");
    a->Update(16);
    EXPECT_EQ(a->GetCollection()->GetCount(), 2);
    EXPECT_EQ(b->GetCollection()->GetCount(), 0);
    EXPECT_TRUE(a->IsDone());
    EXPECT_FALSE(b->IsDone());

    // Not the last user: its Update goes, the state stays.
    a.reset();
    EXPECT_EQ(Eval(*b, "type(" + updateA + ") .. type(" + updateB + ")"), "nilfunction");
    b->Update(16);
    EXPECT_EQ(b->GetCollection()->GetCount(), 1);
    EXPECT_FALSE(log.Contains("Lua Error")) << log.Text();
}

TEST_F(LuaParticleTest, SharedStateSurvivesAnotherSystemsInitBeforeLoading) {
    qztest::ScopedSetting shared("lpsonescript", "1");
    auto a = std::make_unique<TLuaParticleSystem>(nullptr);
    auto b = std::make_unique<TLuaParticleSystem>(nullptr);
    // The natives belong to b now: a's script allocates in b.
    ASSERT_TRUE(a->LoadScript("SetNumParticles(3)\nfunction Update() CreateParticles(1) end"));
    EXPECT_EQ(a->GetCollection()->GetCapacity(), 0);
    EXPECT_EQ(b->GetCollection()->GetCapacity(), 3);
    // With b gone its closures are dead: a Lua error, logged, never a call on freed memory.
    b.reset();
    ASSERT_TRUE(a->LoadScript("SetNumParticles(3)"));
    EXPECT_TRUE(log.Contains("bound native function called after its object was destroyed"));
    a->Update(16);
    EXPECT_EQ(a->GetCollection()->GetCount(), 0);
}

TEST_F(LuaParticleTest, BadScriptsAreLoggedAndTheSystemGoesOn) {
    struct Case {
        const char* script;
        const char* logged;  // part of the log line
    };
    const Case cases[] = {
        {"error('top level')", "top level"},
        {"function Update() error('in update') end", "in update"},
        {"Allocate('x')", "Allocate(0) refused"},
        {"SetNumParticles({})", ""},
        {"CreateParticles('abc'); CreateParticles(nil); CreateParticles({})", ""},
        {"_SetTexture({}); _SetTexture(nil); SetTexture('')", ""},
        {"GetParticleMemberParts(5); GetParticleMemberParts({}); GetParticleMemberParts(_SCRIPT)", ""},
        {"CompileParam(function() end); CompileParam(coroutine.create(print)); AccumulateInitStream()", ""},
        {"SetRendererOption1(nil); SetRendererOption4({}, {}, 'x')", ""},
        {"Init(Value(3)); Anim(Vec2(1, 2))", ""},
        {"local t = {} for i = 1, 500 do t = { t } end Init(t)", "nested too deep"},
        {"local t = {} t[1] = t Init(t)", "nested too deep"},
        {"Init(CreateValue('add', 5))", "the parameters of add are a number value, not a table"},
        {"pPosition:Init(nil + 1)", "attempt to perform arithmetic"},
        {"Spawn(1)", "attempt to call global 'Create'"},
        {"for i = 1, 3 do Anim(fDebug(pPosition, pColor)) end", ""},
        {"ParticleMemberMT = 5; pZ = Allocate(1); Init(pZ)", ""},
        {"SetNumParticles(4) Init(Value(3)); Anim(fVec(1, 2, 3, 4, 5)); CreateParticles(4)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto system = Make();
        EXPECT_TRUE(system->LoadScript(c.script));
        system->Update(16);
        system->Update(16);
        system->Draw(TVec3(0, 0, 0));
        if (*c.logged) { EXPECT_TRUE(log.Contains(c.logged)) << log.Text(); }
        // The state is usable afterwards.
        EXPECT_EQ(Eval(*system, "1 + 1"), "2");
    }
}

// A script that raises ends its effect at its first error, whenever it raises: one error line,
// not one a frame, and an effect waiting for it ends too. In either mode.
TEST_F(LuaParticleTest, AScriptThatRaisesEndsTheEffectAtItsFirstError) {
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"at load", "SetNumParticles(4) error('at load') function Update() CreateParticles(1) end"},
        {"in a member's set-up", "SetNumParticles(4) pPosition:Init(nil + 1)"},
        {"in Update", "SetNumParticles(4) function Update() CreateParticles(1) error('in update') end"},
        {"in Update, later", "n = 0 function Update() n = n + 1 if n > 2 then error('third step') end end"},
        // What would crash the game, hold it or reach native code is a Lua error too.
        {"recursing through a native function",
         "local function f(a, b) table.sort({3, 2, 1}, f) return a < b end table.sort({3, 2, 1}, f)"},
        {"recursing through coroutines", "function Update() local function f() return coroutine.wrap(f)() end f() end"},
        {"holding too much memory",
         "function Update() local t = {} for i = 1, 10 do t[i] = string.rep('x', 4e6) .. i end end"},
        {"repeating a giant string", "function Update() string.rep('x', 1e9) end"},
        {"loading native code", "function Update() package.loadlib('libc.so.6', 'puts') end"},
        // Raises "reached: nothing" when no more than the engine gives is there.
        {"reaching past its libraries", std::string("function Update() ") + qztest::kReachProbe + " end"},
    };
    // Lines of either spelling, the host's "Lua Error" and the alert's "Lua error".
    auto errors = [this] {
        std::string text = log.Text();
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        int count = 0;
        for (size_t at = text.find("lua error"); at != std::string::npos; at = text.find("lua error", at + 1)) ++count;
        return count;
    };
    for (const char* mode : {"0", "1"}) {
        qztest::ScopedSetting shared("lpsonescript", mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", lpsonescript " + mode);
            const int before = errors();
            auto system = Make();
            EXPECT_TRUE(system->LoadScript(c.script.c_str()));
            for (int frame = 0; frame < 10; ++frame) system->Update(16);
            EXPECT_TRUE(system->IsDone());
            EXPECT_TRUE(system->HasScriptFailed());
            EXPECT_EQ(errors() - before, 1) << log.Text();
            EXPECT_EQ(Eval(*system, "1 + 1"), "2");
        }
        // A script that ends itself has not failed, and loading again starts afresh.
        auto system = Make();
        ASSERT_TRUE(system->LoadScript("function Update() Done() end"));
        system->Update(16);
        EXPECT_TRUE(system->IsDone());
        EXPECT_FALSE(system->HasScriptFailed());
    }
    const std::string text = log.Text();
    int sound = 0;
    for (size_t at = text.find("reached: nothing"); at != std::string::npos; at = text.find("reached: nothing", at + 1))
        ++sound;
    EXPECT_EQ(sound, 2) << text;
}

// Effects playing one script file, each in a state of its own: its fault (a raise at load or in
// Update, the budget) is named by the first, and the later ones end at once without running it;
// its log lines past a run's bound are named once, and its later runs write none. A changed
// file runs afresh.
TEST_F(LuaParticleTest, EffectsPlayingOneFaultyScriptFileNameItsFaultOnce) {
    struct Case {
        const char* what;
        const char* script;
        const char* line;
        bool failed;
        bool done;
    };
    const Case cases[] = {
        {"raising at load", "SetNumParticles(4) error('at load')", "at load", true, true},
        {"raising in Update", "function Update() error('in update') end", "in update", true, true},
        {"past its budget", "function Update() while true do end end", "ran past its instruction budget", false, true},
        {"past its log lines", "function Update() for i = 1, 300 do _ALERT('line') end end", "log lines past the 100",
         false, false},
    };
    auto count = [this](const std::string& what) {
        const std::string text = log.Text();
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string("fx/faulty_") + std::to_string(&c - cases) + ".lua";
        files.Add(file.c_str(), c.script);
        const size_t lines = count("Lua error: line");
        for (int effect = 0; effect < 3; ++effect) {
            auto system = Make();
            EXPECT_TRUE(system->LoadScript(file.c_str()));
            for (int frame = 0; frame < 3; ++frame) system->Update(16);
            EXPECT_EQ(system->HasScriptFailed(), c.failed);
            EXPECT_EQ(system->IsDone(), c.done);
        }
        EXPECT_EQ(count(c.line), 1u) << log.Text();
        EXPECT_EQ(count("Lua error: line") - lines, c.done ? 0u : 100u);
        files.Add(file.c_str(), std::string(c.script) + "\n");
        auto system = Make();
        EXPECT_TRUE(system->LoadScript(file.c_str()));
        system->Update(16);
        EXPECT_EQ(count(c.line), 2u) << "the changed file runs again";
    }
}

// Scripts that never return: each call is stopped after its instruction budget, the effect
// ends with one log line and the state stays usable; in either mode.
TEST_F(LuaParticleTest, EndlessScriptsEndTheEffectWithALogLine) {
    struct Case {
        const char* what;
        const char* script;
        bool loads;
    };
    const Case cases[] = {
        {"top level", "while true do end", false},
        {"Update", "function Update() while true do end end", true},
        {"Update, caught by its own pcall", "function Update() while true do pcall(function() while true do end end) end end",
         true},
        {"Update in a coroutine", "function Update() while true do coroutine.resume(coroutine.create("
                                  "function() while true do end end)) end end",
         true},
        {"JIT switched on first", "if jit then jit.on() end function Update() local i = 0 while true do i = i + 1 end end",
         true},
        // Ways around a count hook: a message handler run while the budget's error unwinds, a
        // finalizer (hooks never run in one; newproxy, collectgarbage and the member handles'
        // metatable would make one), and a slow pattern search inside one C call.
        {"xpcall with a looping handler",
         "function Update() while true do xpcall(function() while true do end end, function() while true do end end) end "
         "end",
         true},
        {"a looping finalizer of newproxy",
         "function Update() pcall(function() local p = newproxy(true) getmetatable(p).__gc = function() while true do end "
         "end p = nil collectgarbage() end) while true do end end",
         true},
        {"a looping finalizer of the member handles",
         "ParticleMemberMT.__gc = function() while true do end end pExtra = Allocate(1) "
         "function Update() while true do end end",
         true},
        {"a pattern search without end",
         "function Update() pcall(string.find, string.rep('a', 3000), string.rep('a-', 12) .. 'b') "
         "pcall(function() return ('aaa'):match('a-b') end) while true do end end",
         true},
        // Calls from native function to native function run no instruction; a reader function
        // runs in Lua, never inside the parser.
        {"a chain of native calls", "function Update() tostring(setmetatable({}, { __tostring = tostring })) end", true},
        {"a reader without end", "load(function() while true do end end)", false},
        {"a reader without end in Update", "function Update() load(function() while true do end end) end", true},
    };
    auto ended = [this] {
        const std::string text = log.Text();
        const std::string line = "the script ran past its instruction budget; the effect ends";
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
        return count;
    };
    for (const char* mode : {"0", "1"}) {
        qztest::ScopedSetting shared("lpsonescript", mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", lpsonescript " + mode);
            const int before = ended();
            auto system = Make();
            EXPECT_EQ(system->LoadScript(c.script), c.loads);
            for (int frame = 0; frame < 3; ++frame) system->Update(16);
            EXPECT_TRUE(system->IsDone());
            EXPECT_EQ(ended() - before, 1) << log.Text();
            EXPECT_EQ(Eval(*system, "1 + 1"), "2");
            EXPECT_EQ(Eval(*system, "tostring(newproxy) .. tostring(collectgarbage) .. tostring(string.find) .. "
                                    "tostring(string.match) .. tostring(string.gmatch) .. tostring(string.gsub)"),
                      "nilnilnilnilnilnil");
        }
    }

    // Deficits no later count could make up are not taken from Lua either.
    auto system = Make();
    ASSERT_TRUE(system->LoadScript("SetNumParticles(8) CreateParticles(-math.huge) CreateParticles(-1e30) "
                                   "CreateParticles(1)"));
    EXPECT_EQ(system->GetCollection()->GetCount(), 1);
}

TEST_F(LuaParticleTest, RecordAndMemberLimitsAreRefusedWithALogLine) {
    struct Case {
        const char* script;
        int capacity;
        int floats;
        const char* logged;
    };
    const Case cases[] = {
        {"SetNumParticles(1e9)", 16384, 10, "SetNumParticles(1e+09) capped at 16384"},
        {"SetNumParticles(-1)", 0, 10, "SetNumParticles(-1) refused"},
        {"SetNumParticles(0/0)", 0, 10, "refused"},
        {"SetNumParticles(2.9)", 2, 10, ""},
        {"a = Allocate(245); SetNumParticles(2)", 2, 255, ""},
        {"a = Allocate(245); b = Allocate(1); SetNumParticles(2)", 2, 255, "Allocate(1) refused"},
        {"a = Allocate(256)", 0, 10, "Allocate(256) refused"},
        {"a = Allocate(0)", 0, 10, "Allocate(0) refused"},
        {"a = Allocate(-1)", 0, 10, "Allocate(-1) refused"},
        {"SetNumParticles(2); a = Allocate(1)", 2, 10, "Allocate after SetNumParticles is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto system = Make();
        ASSERT_TRUE(system->LoadScript(c.script));
        EXPECT_EQ(system->GetCollection()->GetCapacity(), c.capacity);
        EXPECT_EQ(system->GetFloatsPerParticle(), c.floats);
        if (*c.logged) { EXPECT_TRUE(log.Contains(c.logged)) << log.Text(); }
        if (std::string(c.script).find("Allocate") != std::string::npos && *c.logged) {
            EXPECT_EQ(Eval(*system, "a == nil or b == nil"), "true");
        }
    }
}

// A refusal asked for again and again in one call is named once a system; a state filled to its
// cap, then raising, is one error line and the effect ends.
TEST_F(LuaParticleTest, RepeatedRefusalsAreNamedOnceAndAFullStateEndsWithItsError) {
    auto count = [this](const std::string& line) {
        const std::string text = log.Text();
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    auto system = Make();
    {
        // 200,000 refused native calls are the script's time: more than a second on a slow build.
        const qztest::ScopedTimeEnough time;
        ASSERT_TRUE(system->LoadScript("SetNumParticles(2) for i = 1, 1e5 do Allocate(1) SetNumParticles(-1) end"));
    }
    EXPECT_EQ(count("Allocate after SetNumParticles is refused"), 1);
    EXPECT_EQ(count("SetNumParticles(-1) refused"), 1);
    EXPECT_FALSE(system->IsDone());

    const char* const fill =
        "local m, s, t = 'raised at' .. ' the cap', string.rep('x', 4e6), {} "
        "pcall(function() for i = 1, 40 do t[i] = s .. i end end) error(m, 0)";
    for (const std::string& script : {std::string(fill), "function Update() " + std::string(fill) + " end"}) {
        SCOPED_TRACE(script);
        const int before = count("raised at the cap");
        auto full = Make();
        full->LoadScript(TString(script.c_str()));
        for (int frame = 0; frame < 3; ++frame) full->Update(16);
        EXPECT_TRUE(full->IsDone());
        EXPECT_EQ(count("raised at the cap") - before, 1) << log.Text();
        EXPECT_EQ(Eval(*full, "1 + 1"), "2");
    }
}

TEST_F(LuaParticleTest, StatementsThatCannotRunAreRefusedWhenCompiled) {
    struct Case {
        const char* what;
        const char* script;
        size_t spawnEntries;
        const char* logged;
    };
    const Case cases[] = {
        {"an unknown command, its name passed as a value",
         "Init(CreateValue(\"x'); Hacked = 1; --\", {1}))", 0, "Type not found: x'); Hacked = 1; --"},
        {"an unknown command inside a statement drops the whole statement",
         "pScale:Init(pScale + CreateValue('nothing', {}))", 0, "Type not found: nothing"},
        {"a numeric command name", "Init(CreateValue(5, {}))", 0, "Type not found: 5"},
        {"300 arguments", "local t = {} for i = 1, 300 do t[i] = 1 end Init(CreateValue('fDebug', t))", 0,
         "fDebug of 300 arguments is refused"},
        {"255 arguments would fill the last stack slot",
         "local t = {} for i = 1, 255 do t[i] = 1 end Init(CreateValue('fDebug', t))", 0, "value stack"},
        {"254 arguments fit", "local t = {} for i = 1, 254 do t[i] = 1 end Init(CreateValue('fDebug', t))", 255, ""},
        {"eleven reads of a 100-float member pass the stack's floats",
         "w = Allocate(100) local t = {} for i = 1, 11 do t[i] = w end Init(CreateValue('fDebug', t))", 0, "value stack"},
        {"values left by earlier statements count", "for i = 1, 300 do Init(fAge()) end", 254, "value stack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto system = Make();
        ASSERT_TRUE(system->LoadScript(c.script));
        EXPECT_EQ(system->GetSpawnSequence().size(), c.spawnEntries);
        EXPECT_TRUE(system->GetCompileList().empty());
        if (*c.logged) { EXPECT_TRUE(log.Contains(c.logged)) << log.Text(); }
        EXPECT_EQ(Eval(*system, "Hacked"), "nil");
        // What was kept runs.
        system->LoadScript("SetNumParticles(1) CreateParticles(1)");
        EXPECT_EQ(system->GetCollection()->GetCount(), 1);
    }
}

// Commands compiled in each Update and never accumulated are work the effect keeps for the
// engine: past what an effect may hold they are refused, named once, and nothing grows further.
TEST_F(LuaParticleTest, CommandsCompiledWithoutEndAreRefusedPastWhatAnEffectHolds) {
    const std::string line = "a command past the 65536 an effect may hold compiled is refused";
    for (const char* script : {"function Update() for i = 1, 1e4 do CompileParam(fAge()) end end"}) {
        SCOPED_TRACE(script);
        const std::string before = log.Text();
        auto system = Make();
        ASSERT_TRUE(system->LoadScript(script));
        for (int frame = 0; frame < 20; ++frame) system->Update(16);
        EXPECT_LE(system->GetCompileList().size() + system->GetAnimationSequence().size(),
                  TLuaParticleSystem::kMaxCompiledCommands);
        const std::string after = log.Text();
        size_t named = 0;
        for (size_t at = after.find(line, before.size()); at != std::string::npos; at = after.find(line, at + 1))
            ++named;
        EXPECT_EQ(named, 1u) << after;
    }
}

TEST_F(LuaParticleTest, InitErrorsAreLoggedAndLeaveTheStackAlone) {
    renderer = std::make_unique<qztest::RecordingParticleRenderer>();
    renderer->initScript = "pPosition = Allocate(2)\nerror('renderer members')\n";
    TLuaParticleSystem system(renderer.get());
    EXPECT_TRUE(log.Contains("TLuaParticleSystem: TLuaParticleSystem ParticleRenderer init string failed:"));
    EXPECT_TRUE(log.Contains("renderer members"));
    EXPECT_EQ(lua_gettop(system.GetScript()->GetOwnState()), 0);
    EXPECT_EQ(system.GetFloatsPerParticle(), 2);
    system.Init();
    EXPECT_EQ(lua_gettop(system.GetScript()->GetOwnState()), 0);
}

TEST_F(LuaParticleTest, RandomNativesDrawFromTheSharedGenerator) {
    auto system = Make();
    qztest::UseFixedRandomKey();
    TRandom same;
    const uint32_t key[4] = {0x5eed0001u, 0x5eed0002u, 0x5eed0003u, 0x5eed0004u};
    same.SeedArray(key, 4);
    const int expectedRange = same.Range(3, 5);
    const float expectedFloat = same.NextFloat();
    EXPECT_EQ(Eval(*system, "RandomRange(3, 5)"), std::to_string(expectedRange));
    lua_State* L = system->GetScript()->GetOwnState();
    luaL_dostring(L, "return RandomFloat()");
    EXPECT_EQ(static_cast<float>(lua_tonumber(L, -1)), expectedFloat);
    lua_settop(L, 0);
    EXPECT_EQ(Eval(*system, "math.floor(2.5)"), "2");
}

TEST_F(LuaParticleTest, TexturesAreLookedUpByNameThenInTheScriptsFolder) {
    TAssetManager manager;
    struct Plain : TAsset {};
    auto notATexture = std::make_shared<Plain>();
    notATexture->SetLoadState(TAsset::kLoaded);
    manager.RegisterAsset("audio/click.ogg", notATexture, false);
    files.Add("fx/tex.lua", "SetTexture('') SetTexture('../x') SetTexture('audio/click.ogg') SetTexture('nothing.png')");
    auto system = Make();
    EXPECT_TRUE(system->LoadScript("fx/tex.lua"));
    EXPECT_TRUE(renderer->textures.empty());
}

// The natives call the engine's own functions, not the library's globals a script replaced:
// with CompileParameters and _ALERT replaced by loops, CompileParam compiles a command's
// parameters at once, and an unknown command is one line; in either mode.
TEST_F(LuaParticleTest, NativesCallTheEnginesOwnFunctionsNotTheGlobalsAScriptReplaced) {
    const char* script =
        "function CompileParameters(list) gRan = 'CompileParameters' while true do end end "
        "function _ALERT(text) gRan = '_ALERT' while true do end end "
        "SetNumParticles(4) CompileParam(fRange(0.4, 0.9)) CompileParam(CreateValue('nothing', {})) "
        "function Update() CreateParticles(2) end";
    auto count = [this](const std::string& what) {
        const std::string text = log.Text();
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("lpsonescript ") + mode);
        qztest::ScopedSetting shared("lpsonescript", mode);
        const size_t before = count("Type not found: nothing");
        const size_t spent = count("ran past its");
        auto system = Make();
        EXPECT_TRUE(system->LoadScript(script));
        system->Update(16);
        EXPECT_EQ(Eval(*system, "tostring(gRan)"), "nil") << "no loop of the script's ran";
        EXPECT_EQ(count("Type not found: nothing") - before, 1u) << log.Text();
        EXPECT_EQ(count("ran past its"), spent) << log.Text();
        EXPECT_FALSE(system->HasScriptFailed());
    }
}

}  // namespace
