// Effect sprites without the running game: their class identities, the inputs a script reads from
// the sprite's place in the tree, a restart's fresh script state, and "CreateFx" in the shared
// Lua state once its sprite is gone.
#include "core/foundation/TTaskList.h"
#include "core/luaparticles/LuaParticleTestSupport.h"
#include "core/windows/LuaTestSupport.h"
#include "core/windows/TScript.h"
#include "game/effects/sprites/TCustomSprite.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OC50::TClassId;

// Runs effect sprites against a task list the fixture owns, with scripts registered in memory and
// the log captured for checking. A test creates sprites by effect name, which loads the script at
// once, then looks at the result through the script's own Lua state, the sprite's inputs or the
// list of effects the shared task holds. Time passes only where a test calls Update itself, and a
// sprite must be drawn once before Update advances it.
class EffectSpriteUnitTest : public testing::Test {
protected:
    void SetUp() override { TFxSpriteAnimTask::SetTaskListWithoutPlatform(&m_tasks); }
    // The static pointer is cleared as well as the list emptied, because m_tasks dies with the
    // fixture while the pointer would carry over into the next test.
    void TearDown() override {
        TFxSpriteAnimTask::SetTaskListWithoutPlatform(nullptr);
        m_tasks.DeleteAll();
    }

    // The result comes back as text, so callers compare with "true" or "userdata" rather than with
    // Lua values.
    static std::string Eval(TFxSprite& effect, const std::string& expression) {
        return qztest::EvalLua(effect.GetParticleSystem().GetScript()->GetOwnState(), expression);
    }

    OC50::TTaskList m_tasks;
    qztest::MemoryFiles m_files;
    qztest::LogCapture m_log;
};

TEST_F(EffectSpriteUnitTest, ClassNamesAndKinds) {
    struct Kind {
        const char* name;
        const char* className;
        TClassId own;
        TClassId base;
        // A plain function pointer accepts only lambdas without captures, so the objects those
        // lambdas use are static locals below.
        bool (*isKindOf)(TClassId);
    };
    static TCustomSpritePtr custom = TCustomSprite::Create(0);
    static TFxSpritePtr effect = TFxSprite::Create(0, "");
    static TEmitterLocus locus;
    static TEmitterUp up;
    const Kind kinds[] = {
        {"custom sprite", custom->GetClassName(), TCustomSprite::ClassId(), OC50::TSprite::ClassId(),
         [](TClassId id) { return custom->IsA(id); }},
        {"effect sprite", effect->GetClassName(), TFxSprite::ClassId(), OC50::TSprite::ClassId(),
         [](TClassId id) { return effect->IsA(id); }},
        {"locus", locus.GetClassName(), TEmitterLocus::ClassId(), OC50::TParticleFunction::ClassId(),
         [](TClassId id) { return locus.IsA(id); }},
        {"up", up.GetClassName(), TEmitterUp::ClassId(), OC50::TParticleFunction::ClassId(),
         [](TClassId id) { return up.IsA(id); }},
    };
    const std::string expectedNames[] = {"TCustomSprite", "TFxSprite", "TEmitterLocus", "TEmitterUp"};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const Kind& kind = kinds[i];
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(kind.className, expectedNames[i]) << kind.name;
        EXPECT_TRUE(kind.isKindOf(kind.own)) << kind.name;
        EXPECT_TRUE(kind.isKindOf(kind.base)) << kind.name;
        for (size_t j = 0; j < std::size(kinds); ++j) {
            if (j != i) {
                EXPECT_FALSE(kind.isKindOf(kinds[j].own)) << kind.name << " is no " << kinds[j].name;
            }
        }
    }
    // The inputs' ids are their creators, which make instances of the class.
    EXPECT_TRUE(TEmitterLocus::Create()->IsKindOf(TEmitterLocus::ClassId()));
    EXPECT_TRUE(TEmitterUp::Create()->IsKindOf(TEmitterUp::ClassId()));
    // Statics would otherwise keep both sprites alive past TearDown, when the fixture's task list
    // is gone.
    custom.reset();
    effect.reset();
}

TEST_F(EffectSpriteUnitTest, TheScriptReadsTheSpritesScreenPlaceAndUpFromItsLastDraw) {
    // The particle's start position is the sum of both inputs, so one record shows what the script
    // read from each. Update makes a particle only while there is none.
    m_files.Add("fx/place.lua",
                "SetNumParticles(4)\n"
                "pPosition:Init(dLocus + dUp)\n"
                "function Update(seconds) if GetParticleCount() == 0 then CreateParticles(1) end end\n");
    OC50::TSpritePtr parent = OC50::TSprite::Create(0);
    parent->GetDrawSpec().matrix[1].y = 2.0f;  // stretched vertically
    parent->GetDrawSpec().matrix[2] = OC50::TVec3(300, 200, 1);
    TFxSpritePtr effect = TFxSprite::Create(0, "place");
    effect->GetDrawSpec().matrix[2] = OC50::TVec3(10, 20, 1);
    parent->AddChild(effect);
    EXPECT_EQ(effect->GetLocus().GetValue(), OC50::TVec2(400, 300)) << "before the first draw";
    EXPECT_EQ(effect->GetUp().GetValue(), OC50::TVec2(0, -1));
    effect->Update(12);
    EXPECT_EQ(effect->GetParticleSystem().GetCollection()->GetCount(), 0) << "not advanced before a draw";

    parent->Draw(OC50::TDrawSpec(), -1);
    // The parent's matrix is applied to the child's place: x = 300 + 10, y = 200 + 2 * 20. The up
    // vector (0, -1) is stretched by the same 2 to (0, -2).
    EXPECT_EQ(effect->GetLocus().GetValue(), OC50::TVec2(310, 240));
    EXPECT_EQ(effect->GetUp().GetValue(), OC50::TVec2(0, -2));
    effect->Update(12);
    const auto records = qztest::LiveRecords(effect->GetParticleSystem());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][0], 310.0f);
    // dLocus.y + dUp.y = 240 - 2.
    EXPECT_EQ(records[0][1], 238.0f);
}

TEST_F(EffectSpriteUnitTest, ARestartGivesAFreshStateThatStillHasCreateFxAndGParent) {
    // Loading makes one part straight away, so the number of parts tells how often the script ran.
    m_files.Add("fx/parts.lua", "gMade = true\nCreateFx({ spec = 'one' })\n");
    m_files.Add("fx/parts/one.lua", "gOne = true\n");
    TFxSpritePtr effect = TFxSprite::Create(0, "parts");
    EXPECT_EQ(Eval(*effect, "gMade"), "true");
    EXPECT_EQ(effect->CountParticles(), 0);
    // Loading the same name again replaces the script state but leaves the part of the first load
    // attached, hence two parts below.
    ASSERT_TRUE(effect->LoadEffect("parts", nullptr, true));
    EXPECT_FALSE(effect->IsReady());
    EXPECT_EQ(Eval(*effect, "type(gParent)"), "userdata");
    EXPECT_EQ(Eval(*effect, "type(CreateFx)"), "function");
    ASSERT_NE(TFxSpriteAnimTask::Peek(), nullptr);
    int parts = 0;
    for (const TFxSpritePtr& each : TFxSpriteAnimTask::Peek()->GetEffects())
        parts += each->GetParent() == effect.get() ? 1 : 0;
    EXPECT_EQ(parts, 2) << "one part from each load";
    EXPECT_FALSE(m_log.Contains("Lua Error")) << m_log.Text();
}

TEST_F(EffectSpriteUnitTest, CreateFxInTheSharedStateRaisesALuaErrorOnceItsSpriteIsGone) {
    // Must be set before the sprites are created; the assertion on equal scripts below proves that
    // they share one state.
    qztest::ScopedSetting shared("lpsonescript", "1");
    m_files.Add("fx/plain.lua", "gPlain = true\n");
    TFxSpritePtr first = TFxSprite::Create(0, "plain");
    TFxSpritePtr second = TFxSprite::Create(0, "plain");
    ASSERT_EQ(first->GetParticleSystem().GetScript(), second->GetParticleSystem().GetScript());
    lua_State* L = first->GetParticleSystem().GetScript()->GetOwnState();
    // The shared state's "CreateFx" is the last sprite's.
    qztest::RunLua(L, "CreateFx({ spec = 'plain' })");
    EXPECT_FALSE(m_log.Contains("Lua Error")) << m_log.Text();
    // The first sprite still holds the script, so L stays valid while the object behind "CreateFx"
    // is destroyed.
    second.reset();
    // pcall returns a status and then the message; select(2, ...) drops the status.
    EXPECT_EQ(qztest::EvalLua(L, "select(2, pcall(CreateFx, {}))"),
              "bound native function called after its object was destroyed");
}

}  // namespace
