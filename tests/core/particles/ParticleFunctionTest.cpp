// The particle functions over sequences built by hand: each function's value and its refusals as
// tables, the cycles and the keyframe fade, member access with its reports, and the value stack's
// limits.
#include "ParticleTestSupport.h"

#include "core/foundation/TRandom.h"
#include "core/render/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace OC50;
using particletest::Particle;
using particletest::Seq;

namespace {

// Each test builds a small stack program with Seq, runs it on a Particle and compares the floats
// left in the record, or checks that the run stopped early. Most value checks go through Eval,
// which appends an assignment to a copy of the sequence and reads the result back, and ExpectCases
// feeds it a table. The value -7 marks floats nobody has written, so it both shows where a result
// ends and proves that a refused sequence stored nothing. Tests that share one Particle between
// evaluations therefore depend on the result floats holding -7 beforehand.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kOut = 12;  // a member of four floats the results are assigned to

// Runs the expression and assigns its value into the record; the floats written, or nothing when
// the sequence ended early (the assignment never ran).
std::optional<std::vector<float>> Eval(const Seq& expression, uint32_t elapsed = 0, Particle* particle = nullptr) {
    // Without a caller's particle each evaluation gets a fresh record. A caller passes its own to
    // supply externals or record values, or to look at env afterwards, and must then leave floats
    // 12 to 15 at -7.
    Particle own;
    Particle& p = particle != nullptr ? *particle : own;
    p.env.elapsed = elapsed;
    // The copy keeps the added assignment out of the caller's sequence, so the same expression can
    // be evaluated again. The functions inside are shared with the copy, which is how a cycle goes
    // on from one Eval to the next.
    Seq seq = expression;
    seq.AssignTo(kOut);
    if (!p.Run(seq)) {
        // The assignment is the last entry, so when Run answers false the four result floats must
        // still hold the marker.
        for (uint32_t i = kOut; i < kOut + 4; ++i) EXPECT_EQ(p.record[i], -7.0f) << "written before the end";
        return std::nullopt;
    }
    std::vector<float> out;
    // The width of the result is found by stopping at the first -7, at most four floats on. An
    // expression whose true result contains -7 would look shorter than it is, so expected values
    // must avoid that number.
    for (uint32_t i = kOut; i < kOut + 4 && p.record[i] != -7.0f; ++i) out.push_back(p.record[i]);
    return out;
}

struct Case {
    const char* what;
    Seq expression;
    // The length counts as well as the floats: a scalar result must come back as exactly one
    // float.
    std::optional<std::vector<float>> expected;  // nothing: the function answers false
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The age is fixed at 250 for every row, which is what the fAge and fTimeScale rows rely
        // on: 4 and 8 scaled by a quarter of a second give 1 and 2.
        const std::optional<std::vector<float>> got = Eval(c.expression, 250);
        // A failed ASSERT leaves this helper at once, so the rows after the first wrong outcome or
        // wrong width are not run. Wrong values are only EXPECTs and let the table go on.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        ASSERT_EQ(got->size(), c.expected->size());
        for (size_t i = 0; i < got->size(); ++i) {
            const float want = (*c.expected)[i];
            // NaN equals nothing, itself included, and the difference of two equal infinities is
            // NaN, so neither can go through EXPECT_NEAR.
            if (std::isnan(want)) EXPECT_TRUE(std::isnan((*got)[i])) << i;
            else if (std::isinf(want)) EXPECT_EQ((*got)[i], want) << i;
            else EXPECT_NEAR((*got)[i], want, 1e-5f * std::max(1.0f, std::fabs(want))) << i;
        }
    }
}

}  // namespace

TEST(ParticleFunctions, ArithmeticComparisonsAndVectors) {
    // For add the first argument sets the width and the second must supply as many floats: 1 +
    // (10, 20, 30) gives 11, while (1, 2, 3) + 10 is refused. The two selectors count differently.
    // vindex starts at 1 and drops the fraction, so 3.9 picks the third float, 6; fSelect starts
    // at 0, so 1.9 picks the second choice, (20, 21). A NaN selector acts as 0, which is the first
    // choice for fSelect but out of range for vindex.
    ExpectCases({
        {"add vec2", Seq().Vec(1, 2).Vec(10, 20).Call("add", 2), std::vector<float>{11, 22}},
        {"add scalar to vec3: the scalar's size", Seq().Num(1).Vec(10, 20, 30).Call("add", 2), std::vector<float>{11}},
        {"add vec3 to scalar reads past the arguments", Seq().Vec(1, 2, 3).Num(10).Call("add", 2), std::nullopt},
        {"add one argument", Seq().Num(1).Num(2).Call("add", 1), std::nullopt},
        {"sub", Seq().Vec(5, 5, 5, 5).Vec(1, 2, 3, 4).Call("sub", 2), std::vector<float>{4, 3, 2, 1}},
        {"mul", Seq().Vec(1, -2, 3).Num(2).Call("mul", 2), std::vector<float>{2, -4, 6}},
        {"mul by a vector", Seq().Vec(1, 2).Vec(2, 2).Call("mul", 2), std::nullopt},
        {"mul by 1e30", Seq().Num(1e30f).Num(1e30f).Call("mul", 2), std::vector<float>{kInf}},
        {"div by 0", Seq().Vec(1, -1).Num(0).Call("div", 2), std::vector<float>{kInf, -kInf}},
        {"div NaN", Seq().Num(kNaN).Num(2).Call("div", 2), std::vector<float>{kNaN}},
        {"unm", Seq().Vec(1, -2).Call("unm", 1), std::vector<float>{-1, 2}},
        {"unm of two", Seq().Num(1).Num(2).Call("unm", 2), std::nullopt},
        {"lt", Seq().Num(1).Num(2).Call("lt", 2), std::vector<float>{1}},
        {"lt equal", Seq().Num(2).Num(2).Call("fLess", 2), std::vector<float>{0}},
        {"le equal", Seq().Num(2).Num(2).Call("le", 2), std::vector<float>{1}},
        {"le NaN", Seq().Num(kNaN).Num(2).Call("fLessEqual", 2), std::vector<float>{0}},
        {"lt of a vector", Seq().Vec(1, 2).Num(2).Call("lt", 2), std::nullopt},
        {"fDistance", Seq().Vec(0, 0).Vec(3, 4).Call("fDistance", 2), std::vector<float>{5}},
        {"fDistance infinite", Seq().Num(kInf).Num(0).Call("fDistance", 2), std::vector<float>{kInf}},
        {"fVec of three", Seq().Num(1).Num(2).Num(3).Call("fVec", 3), std::vector<float>{1, 2, 3}},
        {"fVec of five", Seq().Num(1).Num(2).Num(3).Num(4).Num(5).Call("fVec", 5), std::nullopt},
        {"fVec of none", Seq().Call("fVec", 0), std::nullopt},
        {"vindex 2", Seq().Vec(4, 5, 6).Num(2).Call("vindex", 2), std::vector<float>{5}},
        {"vindex 3.9", Seq().Vec(4, 5, 6).Num(3.9f).Call("vindex", 2), std::vector<float>{6}},
        {"vindex 0", Seq().Vec(4, 5, 6).Num(0).Call("vindex", 2), std::nullopt},
        {"vindex 4", Seq().Vec(4, 5, 6).Num(4).Call("vindex", 2), std::nullopt},
        {"vindex NaN", Seq().Vec(4, 5, 6).Num(kNaN).Call("vindex", 2), std::nullopt},
        {"vindex -1e30", Seq().Vec(4, 5, 6).Num(-1e30f).Call("vindex", 2), std::nullopt},
        {"fSelect 1.9 is the second choice", Seq().Num(1.9f).Num(10).Vec(20, 21).Num(30).Call("fSelect", 4),
         std::vector<float>{20, 21}},
        {"fSelect NaN is the first", Seq().Num(kNaN).Num(10).Num(20).Call("fSelect", 3), std::vector<float>{10}},
        {"fSelect -1", Seq().Num(-1).Num(10).Num(20).Call("fSelect", 3), std::nullopt},
        {"fSelect past the choices", Seq().Num(2).Num(10).Num(20).Call("fSelect", 3), std::nullopt},
        {"fSelect 1e30", Seq().Num(1e30f).Num(10).Num(20).Call("fSelect", 3), std::nullopt},
        {"fSelect without choices", Seq().Num(0).Call("fSelect", 1), std::nullopt},
        {"fAlpha", Seq().Vec(0.1f, 0.2f, 0.3f, 0.4f).Num(0.9f).Call("fAlpha", 2), std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}},
        {"fAlpha of a vec3", Seq().Vec(0.1f, 0.2f, 0.3f).Num(0.5f).Call("fAlpha", 2), std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}},
        {"fAlpha of a vec2", Seq().Vec(0.1f, 0.2f).Num(0.5f).Call("fAlpha", 2), std::nullopt},
        {"fAlpha without an alpha", Seq().Vec(0.1f, 0.2f, 0.3f, 0.4f).Call("fAlpha", 1), std::nullopt},
        {"fAlpha of nothing", Seq().Call("fAlpha", 0), std::nullopt},
        {"fHsl red", Seq().Vec(0, 1, 0.5f, 0.25f).Call("fHsl", 1), std::vector<float>{1, 0, 0, 0.25f}},
        {"f2dRotation 0", Seq().Num(0).Call("f2dRotation", 1), std::vector<float>{1, 0}},
        {"f2dRotation of a vec2", Seq().Vec(0, 0).Call("f2dRotation", 1), std::nullopt},
        {"f2dRotation of nothing", Seq().Call("f2dRotation", 0), std::nullopt},
        {"f2dRadius 0", Seq().Num(0).Call("f2dRadius", 1), std::vector<float>{0, 0}},
        {"f2dRadius of a vec2", Seq().Vec(1, 1).Call("f2dRadius", 1), std::nullopt},
        {"f2dRadius with a vec3", Seq().Num(1).Vec(1, 1, 1).Call("f2dRadius", 2), std::nullopt},
        {"fRange of one point", Seq().Vec(3, 4).Vec(3, 4).Call("fRange", 2), std::vector<float>{3, 4}},
        {"fRange of mixed sizes", Seq().Vec(3, 4).Num(3).Call("fRange", 2), std::nullopt},
        {"fPick of one", Seq().Vec(7, 8, 9).Call("fPick", 1), std::vector<float>{7, 8, 9}},
        {"fPick of none", Seq().Call("fPick", 0), std::nullopt},
        {"fTimeScale over 250 ms", Seq().Vec(4, 8).Call("fTimeScale", 1), std::vector<float>{1, 2}},
        {"fTimeScale of two", Seq().Num(4).Num(8).Call("fTimeScale", 2), std::nullopt},
        {"fAge", Seq().Call("fAge", 0), std::vector<float>{250}},
        {"fAge with an argument", Seq().Num(1).Call("fAge", 1), std::nullopt},
    });
}

// The condition is compared with zero, not converted to an integer or tested for being positive.
// Negative zero equals zero and keeps the particle alive, whereas NaN differs from zero and
// expires it.
TEST(ParticleFunctions, ExpireClearsTheAliveFlagOnlyForNonZero) {
    const struct {
        float condition;
        float pushed;
        bool alive;
    } cases[] = {{0, 0, true}, {-0.0f, 0, true}, {2, 1, false}, {kNaN, 1, false}, {1e30f, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        Particle p;
        // The flag is raised first so that the check below can tell a function that cleared it
        // from one that left it alone.
        p.env.alive = true;
        const auto got = Eval(Seq().Num(c.condition).Call("fExpire", 1), 16, &p);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, std::vector<float>{c.pushed});
        EXPECT_EQ(p.env.alive, c.alive);
    }
    // A condition two floats wide is refused.
    EXPECT_FALSE(Eval(Seq().Vec(1, 1).Call("fExpire", 1)));
    // The age while spawning is 0.
    EXPECT_EQ(*Eval(Seq().Call("fAge", 0), 0), std::vector<float>{0});
}

// The open cycle divides the span by the count and leaves out the end: 0 to 10 in 4 gives steps of
// 2.5 and wraps after 7.5. The closed cycle divides by the count less one and includes the end: 5
// gives the same step but reaches 10 before wrapping. Counts that leave no step, such as 1, 0 or
// -3, keep answering the start.
TEST(ParticleFunctions, CyclesWalkEvenlyAndHoldTheStartWhenThereAreNoSteps) {
    const struct {
        const char* name;
        float count;
        std::vector<float> pushed;
    } cases[] = {
        {"fOpenCycle", 4, {0, 2.5f, 5, 7.5f, 0}},
        {"fClosedCycle", 5, {0, 2.5f, 5, 7.5f, 10, 0}},
        {"fOpenCycle", 1, {0, 0, 0}},
        {"fOpenCycle", 0, {0, 0, 0}},
        {"fClosedCycle", 1, {0, 0, 0}},
        {"fClosedCycle", 0, {0, 0}},
        {"fClosedCycle", 2, {0, 10, 0, 10}},
        {"fOpenCycle", -3, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        // One function serves every evaluation, as in a compiled sequence.
        Seq cycle = Seq().Num(0).Num(10).Num(c.count).Call(c.name, 3);
        // The order of the expected values matters, because each pass advances the position kept
        // in the one function. Building the sequence anew inside this loop would give the start
        // every time.
        for (float want : c.pushed) {
            const auto got = Eval(cycle);
            ASSERT_TRUE(got);
            EXPECT_FLOAT_EQ(got->at(0), want);
        }
    }
    // NaN and infinite counts: no step to rely on, but nothing breaks.
    for (float count : {kNaN, kInf, 1e30f})
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Eval(Seq().Num(0).Num(10).Num(count).Call("fOpenCycle", 3)));
    // Refusals: two arguments, ends of different sizes.
    EXPECT_FALSE(Eval(Seq().Num(0).Num(10).Call("fOpenCycle", 2)));
    EXPECT_FALSE(Eval(Seq().Num(0).Vec(10, 10).Num(4).Call("fClosedCycle", 3)));
}

// The arguments are the time, then values and durations in turn. At 1.5 the first duration of 1 is
// used up, and the remaining 0.5 is a quarter of the second duration of 2, so the result is 10 +
// 0.25 * 10 = 12.5.
TEST(ParticleFunctions, FadeRunsAcrossEachDurationAndHoldsTheLastValue) {
    // Values 0, 10 and 20 with the durations 1 and 2 between them.
    const auto fade = [](float t) { return Seq().Num(t).Num(0).Num(1).Num(10).Num(2).Num(20).Call("fFade", 6); };
    const struct {
        float t;
        float want;
    } cases[] = {{1.5f, 12.5f}, {5, 20}, {-1, 0}, {0, 0}, {0.5f, 5}, {1, 10}, {3, 20}, {kNaN, 20}, {1e30f, 20}, {kInf, 20}};
    // Times below zero hold the first value and times past the total of 3 hold the last. NaN also
    // ends on the last value, 20, rather than the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto got = Eval(fade(c.t));
        ASSERT_TRUE(got);
        EXPECT_FLOAT_EQ(got->at(0), c.want);
    }
    // Vector values fade per float.
    EXPECT_EQ(*Eval(Seq().Num(0.5f).Vec(0, 10).Num(1).Vec(10, 30).Call("fFade", 4)), (std::vector<float>{5, 20}));
    // One value: held whole. A value without a duration after it is the last.
    EXPECT_EQ(*Eval(Seq().Num(3).Vec(1, 2).Call("fFade", 2)), (std::vector<float>{1, 2}));
    EXPECT_EQ(*Eval(Seq().Num(0.5f).Num(4).Num(1).Call("fFade", 3)), (std::vector<float>{4}));
    // Under two arguments there is nothing to fade.
    EXPECT_FALSE(Eval(Seq().Num(1).Call("fFade", 1)));
    EXPECT_FALSE(Eval(Seq().Call("fFade", 0)));
    // A later value narrower than the first: the fade would read past the arguments.
    EXPECT_FALSE(Eval(Seq().Num(0.5f).Vec(0, 0, 0).Num(1).Num(3).Call("fFade", 4)));
}

TEST(ParticleFunctions, ReportsGoToTheLogWithTheirLines) {
    qztest::RendererLog log;
    Particle p;
    particletest::Emitter locus(TVec2(3, 4));
    // Externals are addressed by negative bases in the order they are added: the first is -1, the
    // next -2. The rows below use -1 for dLocus and -2 for one that does not exist.
    const int base = p.externals.Add("dLocus", &locus);
    ASSERT_EQ(base, -1);

    const struct {
        const char* what;
        Seq expression;
        // The exact lines expected, in order; an empty list demands that the refusal logs nothing.
        std::vector<std::string> lines;
    } cases[] = {
        {"fHsl of two", Seq().Vec(0, 1, 0.5f, 1).Num(1).Call("fHsl", 2),
         {"luaparticlesystem(347): fHsl: Wrong number of parameters. Expecting 1, found 2"}},
        {"fHsl of a vec3", Seq().Vec(0, 1, 0.5f).Call("fHsl", 1), {"luaparticlesystem(353): fHsl: Parameter not a Color() value"}},
        {"dLocus key 3", Seq().Num(-1).Num(3).Call("index", 2),
         {"luaparticlesystem(626): Out of range parameter index [3] when indexing dLocus"}},
        {"dLocus key 0", Seq().Num(-1).Num(0).Call("index", 2),
         {"luaparticlesystem(626): Out of range parameter index [0] when indexing dLocus"}},
        {"member past the record", Seq().Num(14).Num(7).Call("index", 2), {"luaparticlesystem(652): Out of range parameter index [7]"}},
        {"member key 0 before the record", Seq().Num(0).Num(0).Call("index", 2),
         {"luaparticlesystem(652): Out of range parameter index [0]"}},
        {"member key NaN", Seq().Num(0).Num(kNaN).Call("index", 2), {"luaparticlesystem(652): Out of range parameter index [0]"}},
        {"member key -1e30", Seq().Num(0).Num(-1e30f).Call("index", 2),
         {"luaparticlesystem(652): Out of range parameter index [-2147483648]"}},
        {"index of a vec2 is silent", Seq().Vec(0, 0).Num(1).Call("index", 2), {}},
        {"an external the system lacks is silent", Seq().Num(-2).Num(1).Call("index", 2), {}},
        {"an external base of -1e30 is silent", Seq().Num(-1e30f).Num(1).Call("index", 2), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away whatever earlier steps logged, so the comparison after the evaluation sees
        // this row's lines alone.
        log.Take();
        // One particle can serve all rows because each is refused before its assignment, which
        // leaves the result floats at -7.
        EXPECT_FALSE(Eval(c.expression, 0, &p));
        EXPECT_EQ(log.Take(), c.lines);
    }
    // Bad keys are turned down before the external is evaluated, so none of the rows above may
    // have reached it.
    EXPECT_EQ(locus.evaluations, 0);

    // In range: a component of the external, of a member (mod 256 on the base).
    p.Fill(-7);
    // Fill has just overwritten the whole record, so the member value has to be set after it,
    // never before.
    p.record[5] = 0.75f;
    EXPECT_EQ(*Eval(Seq().Num(-1).Num(2).Call("index", 2), 0, &p), std::vector<float>{4});
    EXPECT_EQ(locus.evaluations, 1);
    p.Fill(-7);
    p.record[5] = 0.75f;
    // The base 261 keeps its low 8 bits, 5, and key 1 is the first float there: 5 + 1 - 1 = 5,
    // where 0.75 was stored.
    EXPECT_EQ(*Eval(Seq().Num(256 + 5).Num(1).Call("index", 2), 0, &p), std::vector<float>{0.75f});

    // fDebug writes its arguments, each by its size.
    log.Take();
    // Run is called directly because fDebug leaves no value on the stack, so the assignment that
    // Eval appends would have nothing to store.
    EXPECT_TRUE(p.Run(Seq().Num(1).Vec(2, 3).Call("fDebug", 2)));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Particle Values: (1.000000) (2.000000, 3.000000) "});
}

// newindex takes base, key and value and writes at base + key - 1, so base 5 with key 2 hits float
// 6. The limit applies to that sum and not to the key: a NaN key counts as 0, and with base 3 it
// lands on float 2, while base 0 with key 0 would land on -1 and is refused. assign takes the
// value first, then the base and the member's size.
TEST(ParticleFunctions, WritesStayInsideTheRecord) {
    const struct {
        const char* what;
        Seq seq;
        bool completes;
        int written;  // the float index written with 5, or -1
    } cases[] = {
        {"newindex", Seq().Num(5).Num(2).Num(5).Call("newindex", 3), true, 6},
        {"newindex at the last float", Seq().Num(19).Num(1).Num(5).Call("newindex", 3), true, 19},
        {"newindex past the record", Seq().Num(19).Num(2).Num(5).Call("newindex", 3), false, -1},
        {"newindex key 0", Seq().Num(0).Num(0).Num(5).Call("newindex", 3), false, -1},
        {"newindex key -1e30", Seq().Num(3).Num(-1e30f).Num(5).Call("newindex", 3), false, -1},
        {"newindex key NaN is key 0", Seq().Num(3).Num(kNaN).Num(5).Call("newindex", 3), true, 2},
        {"newindex on an external", Seq().Num(-1).Num(1).Num(5).Call("newindex", 3), false, -1},
        {"newindex of a vector", Seq().Num(3).Num(1).Vec(5, 5).Call("newindex", 3), false, -1},
        {"assign", Seq().Num(5).Num(7).Num(1).Call("assign", 3), true, 7},
        {"assign to an external", Seq().Num(5).Num(-1).Num(2).Call("assign", 3), false, -1},
        {"assign at the end", Seq().Num(5).Num(19).Num(1).Call("assign", 3), true, 19},
        {"assign past the end", Seq().Num(5).Num(20).Num(1).Call("assign", 3), false, -1},
        {"assign at 1e30", Seq().Num(5).Num(1e30f).Num(1).Call("assign", 3), false, -1},
        {"assign at NaN: float 0", Seq().Num(5).Num(kNaN).Num(1).Call("assign", 3), true, 0},
        {"assign of two arguments", Seq().Num(5).Num(3).Call("assign", 2), false, -1},
        {"a wide value over the record's end", Seq().Vec(5, 5, 5, 5).Num(18).Num(1).Call("assign", 3), false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Particle p;
        p.Fill(0);
        EXPECT_EQ(p.Run(c.seq), c.completes);
        // The whole record is scanned, so a refused write must leave every float at 0 and a
        // completed one may change only the float named by the row.
        for (uint32_t i = 0; i < Particle::kFloats; ++i) EXPECT_EQ(p.record[i], static_cast<int>(i) == c.written ? 5.0f : 0.0f) << i;
    }
    // A wide value assigned inside the record writes its floats past the member's size.
    Particle p;
    p.Fill(0);
    // The member size given is 2, yet four floats are stored. The width of the value decides, and
    // the fifth float, still 0, shows where the write stops.
    EXPECT_TRUE(p.Run(Seq().Vec(1, 2, 3, 4).Num(0).Num(2).Call("assign", 3)));
    EXPECT_EQ(p.At(0, 5), (std::vector<float>{1, 2, 3, 4, 0}));
}

TEST(ParticleFunctions, MemberReadsAndExternalParameters) {
    Particle p;
    // Each float holds its own index, so a value read back tells which float it came from.
    for (uint32_t i = 0; i < Particle::kFloats; ++i) p.record[i] = static_cast<float>(i);
    particletest::Emitter up(TVec2(0, -1));
    particletest::Emitter locus(TVec2(30, 40));
    p.externals.Add("dUp", &up);
    p.externals.Add("dLocus", &locus);
    // A member read and added to an external: position + dLocus.
    ASSERT_TRUE(p.Run(Seq().Member(0, 2).Member(-2, 2).Call("add", 2).AssignTo(16)));
    // Floats 0 and 1 hold (0, 1); adding the second external, (30, 40), gives (30, 41).
    EXPECT_EQ(p.At(16, 2), (std::vector<float>{30, 41}));
    // The member base keeps its low 8 bits.
    ASSERT_TRUE(p.Run(Seq().Member(256 + 5, 4).AssignTo(12)));
    EXPECT_EQ(p.At(12, 4), (std::vector<float>{5, 6, 7, 8}));
    // Members that leave the record, are wider than a value or name no external end the sequence.
    for (const Seq& bad : {Seq().Member(18, 4), Seq().Member(0, 5), Seq().Member(0, 0), Seq().Member(-3, 2),
                           Seq().Member(-32768, 2)}) {
        // A new particle per row has an untouched record and no externals added, so negative bases
        // find nothing here.
        Particle q;
        EXPECT_FALSE(q.Run(Seq(bad).AssignTo(12)));
    }
    // Without a system there are no externals.
    Particle q;
    // Calling env.Run directly allows a null pointer to be passed for the externals.
    EXPECT_FALSE(q.env.Run(Seq().Member(-1, 2).AssignTo(12).entries, nullptr));
}

TEST(ParticleFunctions, TheStackRefusesWhatItCannotHold) {
    // 255 values fill the stack; the 256th push would write past the offsets.
    Seq full;
    for (int i = 0; i < 255; ++i) full.Num(static_cast<float>(i));
    Particle p;
    EXPECT_TRUE(p.Run(full));
    // The copy adds one more value to the 255 that just fitted, so only the slot limit can be the
    // reason for the refusal.
    EXPECT_FALSE(p.Run(Seq(full).Num(1)));
    // 255 four-float values fill the 1020 floats exactly.
    Seq wide;
    for (int i = 0; i < 255; ++i) wide.Vec(1, 2, 3, 4);
    EXPECT_TRUE(p.Run(wide));
    // Too few values for an entry: the sequence ends, the cursor is not left stale.
    EXPECT_FALSE(p.Run(Seq().Num(1).Call("add", 2).AssignTo(12)));
    // None of the earlier runs here assigns anything, so the marker is still in place unless the
    // refused add let the assignment run.
    EXPECT_EQ(p.record[12], -7.0f);
    EXPECT_FALSE(p.Run(Seq().Call("add", 255)));
    // Extra values below the arguments stay where they are.
    p.Fill(-7);
    // add takes only the top two values, 1 and 2, and leaves 3 above the 100. The first assignment
    // then takes the 3 and the second the 100, which shows that each one removes the value it
    // stores.
    EXPECT_TRUE(p.Run(Seq().Num(100).Num(1).Num(2).Call("add", 2).AssignTo(12).AssignTo(13)));
    EXPECT_EQ(p.At(12, 2), (std::vector<float>{3, 100}));
    // An entry without a function ends the sequence.
    EXPECT_FALSE(p.Run(Seq().Num(1).Fn(nullptr, 1)));
    // The stack's push limits directly: a push of 0 or 5 floats and one into the last slot.
    TParticleEnvironment env;
    TParticleOutput out;
    out.stack = &env.stack;
    const float five[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(out.Push(five, 0));
    EXPECT_FALSE(out.Push(five, 5));
    // Starting at 255 means that all the usable slots, 0 to 254, lie below the push, so even one
    // float has no room.
    out.firstArgument = 255;
    EXPECT_FALSE(out.Push(five, 1));
    // Refused pushes must not count towards the height.
    EXPECT_EQ(out.height, 0);
}

TEST(ParticleFunctions, EntriesKeepTheirSizesWhenCopied) {
    TParticleStreamEntry a;
    a.argumentCount = 2;
    a.inlineSizes[0] = 3;
    a.inlineSizes[1] = 1;
    std::vector<TParticleStreamEntry> entries;
    // Growing to 100 elements moves the entries to new memory several times. An entry that kept a
    // pointer to its old inline sizes would then point at freed storage, so the sizes have to be
    // found from the entry's present address.
    for (int i = 0; i < 100; ++i) entries.push_back(a);  // the vector moves them as it grows
    for (const TParticleStreamEntry& e : entries) {
        EXPECT_EQ(e.GetArgumentSizes(), e.inlineSizes);
        EXPECT_EQ(e.GetArgumentSizes()[0], 3);
    }
    uint8_t pool[5] = {1, 2, 3, 4, 1};
    TParticleStreamEntry b;
    b.argumentCount = 5;
    b.poolSizes = pool;
    TParticleStreamEntry c = b;
    // With five arguments the sizes come from the outside array. A copy refers to that same array
    // rather than duplicating it, so the array must outlive every entry that uses it.
    EXPECT_EQ(c.GetArgumentSizes(), pool);
}

TEST(ParticleFunctions, RegisteredNamesAndClasses) {
    size_t count = 0;
    const TParticleFunctionName* names = GetParticleFunctionNames(&count);
    // The loop below indexes the expected table with this count, so a mismatch has to stop the
    // test here. Adding a function means adding a row in the same position.
    ASSERT_EQ(count, 29u);
    const struct {
        const char* name;
        const char* className;
        uint8_t size;  // GetSize of (vec3, scalar, vec2)
    } expected[] = {
        {"assign", "FAssign", 0},        {"lt", "FLt", 1},           {"le", "FLe", 1},
        {"add", "FAdd", 3},              {"unm", "FUnm", 3},         {"mul", "FMul", 3},
        {"div", "FDiv", 3},              {"sub", "FSub", 3},         {"index", "FIndex", 1},
        {"vindex", "FVIndex", 1},        {"newindex", "FNewIndex", 1}, {"fTimeScale", "FTimeScale", 3},
        {"fAge", "FAge", 1},             {"fPick", "FPick", 3},      {"fSelect", "FSelect", 3},
        {"fFade", "FFade", 1},           {"fHsl", "FHSL", 3},        {"fOpenCycle", "FOpenCycle", 1},
        {"fClosedCycle", "FClosedCycle", 1}, {"fAlpha", "FAlpha", 4}, {"fDebug", "FDebug", 0},
        {"fDistance", "FDistance", 1},   {"f2dRadius", "F2dRadius", 2}, {"f2dRotation", "F2dRotation", 2},
        {"fVec", "FVec", 1},             {"fRange", "FRange", 3},    {"fExpire", "FExpire", 1},
        {"fLess", "FLt", 1},             {"fLessEqual", "FLe", 1},
    };
    const uint8_t sizes[3] = {3, 1, 2};
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(names[i].name, expected[i].name);
        // The flag follows the spelling: names starting with a small f are marked as script
        // functions, while operators such as add and index are not.
        EXPECT_EQ(names[i].scriptFunction, names[i].name[0] == 'f');
        ASSERT_EQ(FindParticleFunctionCreator(TString(expected[i].name)), names[i].creator);
        const TParticleFunctionPtr f = names[i].creator();
        ASSERT_TRUE(f);
        EXPECT_STREQ(f->GetClassName(), expected[i].className);
        EXPECT_EQ(f->GetSize(3, sizes), expected[i].size);
        EXPECT_TRUE(f->GetName().IsEmpty());
        // The creator is the class's identifier.
        const auto id = reinterpret_cast<TClassId>(names[i].creator);
        // The address of the creator doubles as the class identifier, so an object must recognise
        // the creator that made it as its own class.
        EXPECT_TRUE(f->IsKindOf(id));
        EXPECT_TRUE(f->IsA(id));
        EXPECT_TRUE(f->IsKindOf(TParticleFunction::ClassId()));
        // fAge is left out because its object really is an FAge; for the others this shows that
        // IsKindOf can also answer no.
        if (std::string(expected[i].className) != "FAge") {
            EXPECT_FALSE(f->IsKindOf(FAge::ClassId()));
        }
    }
    EXPECT_EQ(FindParticleFunctionCreator(TString("fNothing")), nullptr);
    EXPECT_EQ(FindParticleFunctionCreator(TString("")), nullptr);
    // The lookup minds case: add is registered, Add is not found.
    EXPECT_EQ(FindParticleFunctionCreator(TString("Add")), nullptr);
    // The compiler's own nodes keep the base's identity.
    FPush<TVec3> push(TVec3(1, 2, 3));
    FGetParticleParam param(-1, 2);
    EXPECT_STREQ(push.GetClassName(), "TParticleFunction");
    EXPECT_STREQ(param.GetClassName(), "TParticleFunction");
    // These nodes know their width from their type or constructor, so it can be asked for with no
    // arguments and a null size array.
    EXPECT_EQ(push.GetSize(0, nullptr), 3);
    EXPECT_EQ(param.GetSize(0, nullptr), 2);
    EXPECT_EQ(FPush<float>(1).GetSize(0, nullptr), 1);
    EXPECT_EQ(FPush<TVec4>(TVec4()).GetSize(0, nullptr), 4);
    // Sizes asked without sizes (an external's question) read as 0.
    EXPECT_EQ(FAdd().GetSize(0, nullptr), 0);
}

TEST(ParticleFunctions, RandomFunctionsStayInTheirRanges) {
    // A fixed seed makes the draws the same on each run, so the count check at the end cannot fail
    // by chance now and then.
    GetParticleRandom().Seed(1234);
    int picked[3] = {};
    for (int i = 0; i < 600; ++i) {
        const auto range = Eval(Seq().Vec(-1, 10).Vec(1, 20).Call("fRange", 2));
        ASSERT_TRUE(range);
        EXPECT_TRUE(range->at(0) >= -1 && range->at(0) <= 1);
        // Each component is drawn between its own pair of ends, here 10 and 20, not between limits
        // shared by the vector.
        EXPECT_TRUE(range->at(1) >= 10 && range->at(1) <= 20);
        const auto radius = Eval(Seq().Num(3).Call("f2dRadius", 1));
        // The direction is random but the length must be the radius, so only the distance from the
        // origin is checked.
        EXPECT_NEAR(std::hypot(radius->at(0), radius->at(1)), 3.0f, 1e-5f);
        EXPECT_TRUE(Eval(Seq().Num(3).Vec(1, 1).Call("f2dRadius", 2)));
        const auto pick = Eval(Seq().Num(0).Vec(1, 1).Vec(2, 2, 2).Call("fPick", 3));
        ASSERT_TRUE(pick);
        // The three choices have widths 1, 2 and 3, so the width of the result alone tells which
        // was picked.
        ++picked[pick->size() - 1];
    }
    // An even pick gives about 200 of the 600 draws to each choice; 120 leaves wide room for
    // chance but catches a choice that is rarely or never taken.
    for (int n : picked) EXPECT_GT(n, 120);
}
