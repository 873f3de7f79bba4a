// The fireworks in a running level session: charging with the level's star bonus and ready in the
// frame it is full (the sound once, the pictures swapped, the glow's pulse); the glow's phases,
// held steady under the pointer and turned round from the same brightness; the click, the
// waiter's lighting and the firing (the rocket, the bonus spent, the task and the trophy
// counted, the sprays' timer); and the files and level values the fireworks must survive.
#include "core/foundation/TPoint.h"
#include "game/core/data/game_tables.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/BarFixture.h"
#include "game/world/stations/TSalute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace salutetest {

using OC50::TVec2;
using qzgametest::BarFixture;

constexpr const char* kSaluteLook = "<graphics holder_layer='0'><salute_empty type='sprite_hl'/>"
                                    "<salute_ready type='sprite_hl' visible='0'/><fx_ready type='sprite'/></graphics>";

// Lit where the waiter stands; the glow's phases and the sprays' time.
std::string SaluteFile(const std::string& times = "hl_fade_in_time='2' hl_active_time='1' hl_fade_out_time='1' "
                                                  "hl_hidden_time='1' time_active='3'",
                       const std::string& look = kSaluteLook) {
    std::string text = "<root " + times + ">";
    for (int level = 1; level <= 2; ++level)
        text += "<lvl" + std::to_string(level) +
                " position='600,600' layer='600' bbox='-20,-20;20,-20;20,20;-20,20' "
                "control_pnt='character_start'>" +
                look + "<pointers><p1/><p2/><p3/></pointers></lvl" + std::to_string(level) + ">";
    return text + "</root>";
}

constexpr const char* kSaluteLevel = "salute='1' max_bonus='10'";
constexpr const char* kSaluteTasks = "<tasks use_salute='2'/>";

class SaluteTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        Add("config/world01/o_salute.xml", SaluteFile());
        Add("config/fx_params.xml",
            "<effects><fx_fireworks01><rocket height='100' speed='400'/></fx_fireworks01></effects>");
        ReadBarFiles();
        WatchWarnings({"Warning: TStation", "Warning: TSalute"});
    }

    TSalute& Salute() { return *Find<TSalute>(kSalute); }
    TSpriteSystemElement* Look(const char* name) { return Salute().GetGraphics()->FindElement(OC50::TString(name)); }
    int FireworkSounds() {
        int count = 0;
        for (const std::string& name : m_sounds)
            count += name == "audio/sfx/firework_ready.ogg" ? 1 : 0;
        return count;
    }
    // The glow phases the fireworks pass through over the frames.
    std::string GlowPhases(int frames) {
        std::string text = std::to_string(Salute().GetGlowPhase());
        int32_t last = Salute().GetGlowPhase();
        for (int i = 0; i < frames; ++i) {
            Step();
            if (Salute().GetGlowPhase() != last) {
                last = Salute().GetGlowPhase();
                text += ">" + std::to_string(last);
            }
        }
        return text;
    }
    void Charge() {
        Tasks().AddBonus(Tasks().GetMaxBonus());
        Step();
    }
};

TEST_F(SaluteTest, TheFireworksAreReadyInTheFrameTheBonusIsFullAndPulse) {
    StartLevel(kSaluteLevel);
    EXPECT_EQ(TSalute::kCharging, Salute().GetState());
    EXPECT_TRUE(Salute().GetProgressBack()->IsVisible()) << "the charge meter";
    EXPECT_TRUE(Look("salute_empty")->GetSprite()->IsVisible());
    EXPECT_FALSE(Look("salute_ready")->GetSprite()->IsVisible());
    Tasks().AddBonus(9);
    Step();
    EXPECT_EQ(TSalute::kCharging, Salute().GetState());
    // Charging takes neither hover nor clicks.
    EXPECT_FALSE(Stations().UpdateHover(TVec2(600, 600)));
    Stations().OnClick(TVec2(600, 600));
    EXPECT_EQ(0, Salute().GetTaskCount());
    Tasks().AddBonus(1);
    Step();
    EXPECT_EQ(TSalute::kReady, Salute().GetState());
    EXPECT_EQ(1, FireworkSounds());
    EXPECT_FALSE(Look("salute_empty")->GetSprite()->IsVisible());
    EXPECT_TRUE(Look("salute_ready")->GetSprite()->IsVisible());
    // A fade-in of 2 s, lit 1 s, a fade-out of 1 s, dark 1 s, and round again: the ready salute
    // wants its glow, which a salute that did not would end after the fade-out.
    EXPECT_EQ(TGlowFade::kFadeIn, Salute().GetGlowPhase());
    Step(10);
    EXPECT_NEAR(0.5f, Salute().GetGlowLevel(), 0.01f);
    EXPECT_TRUE(Salute().GetGraphics()->IsHighlighted());
    EXPECT_EQ("0>1>2>3>0", GlowPhases(45));
    // Ready again does not sound again.
    Salute().SetState(TSalute::kReady);
    Step(20);
    EXPECT_EQ(1, FireworkSounds());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(SaluteTest, UnderThePointerTheGlowHoldsAndATurnedFadeGoesOnFromTheSameBrightness) {
    StartLevel(kSaluteLevel);
    Charge();
    Step(25);
    ASSERT_EQ(TGlowFade::kLit, Salute().GetGlowPhase());
    m_session->SetMousePosition(OC50::TPoint(600, 600));
    Step();
    EXPECT_EQ(TGlowFade::kSteady, Salute().GetGlowPhase());
    Step(30);
    EXPECT_EQ(TGlowFade::kSteady, Salute().GetGlowPhase());
    EXPECT_EQ(1.0f, Salute().GetGlowLevel());
    EXPECT_TRUE(Salute().GetGraphics()->IsHighlighted());
    // Away, the pulse resumes with a fade-in from full brightness: lit at once.
    m_session->SetMousePosition(OC50::TPoint(10, 10));
    Step();
    EXPECT_EQ(TGlowFade::kLit, Salute().GetGlowPhase());
    EXPECT_EQ(1.0f, Salute().GetGlowLevel());
    // Half way through the fade-out (1 s) a fade-in (2 s) goes on from one half.
    FramesUntil([this] { return Salute().GetGlowPhase() == TGlowFade::kFadeOut; }, 20);
    Step(5);
    ASSERT_EQ(TGlowFade::kFadeOut, Salute().GetGlowPhase());
    const float before = Salute().GetGlowLevel();
    EXPECT_NEAR(0.5f, before, 0.01f);
    Salute().SetGlowPhase(TGlowFade::kFadeIn);
    EXPECT_NEAR(1.0f, Salute().GetGlowTimer(), 0.02f);
    Step();
    EXPECT_NEAR(before + 0.05f, Salute().GetGlowLevel(), 0.02f);
    // And a fade-in turned round goes on as a fade-out from where it is.
    Salute().SetGlowPhase(TGlowFade::kFadeOut);
    EXPECT_NEAR(Salute().GetGlowLevel(), Salute().GetGlowTimer(), 0.02f);
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(SaluteTest, TheWaiterLightsTheReadyFireworksAndTheyGoOff) {
    StartLevel(kSaluteLevel, kSaluteTasks);
    const int salutes = TTrophyHolder::GetSaluteCounter();
    Charge();
    ASSERT_EQ(TSalute::kReady, Salute().GetState());
    // The click queues her and puts the glow out.
    EXPECT_TRUE(Stations().OnClick(TVec2(600, 600)));
    EXPECT_EQ(TGlowFade::kOff, Salute().GetGlowPhase());
    EXPECT_FALSE(Salute().GetGraphics()->IsHighlighted());
    EXPECT_EQ(1, Salute().GetTaskCount());
    Events().clear();
    // She stands at it: she lights it for her burn time (1 s), then it goes off.
    Step();
    EXPECT_EQ(TWaiter::kLighting, Waiter().GetAction());
    EXPECT_EQ(TSalute::kReady, Salute().GetState());
    const int lit = FramesUntil([this] { return Salute().GetState() == TSalute::kCharging; });
    EXPECT_GE(lit, 9);
    EXPECT_LE(lit, 11);
    EXPECT_EQ(TWaiter::kStanding, Waiter().GetAction());
    EXPECT_EQ((std::vector<std::string>{"32/0:1", "32/0:2", "32/0:3"}), Events());
    EXPECT_EQ(1u, m_session->GetEffectHolder()->GetEffects().size()) << "the rocket";
    EXPECT_EQ(0, Tasks().GetBonus());
    EXPECT_EQ(1, Tasks().GetTasks().at(6).current) << "use_salute";
    EXPECT_EQ(salutes + 1, TTrophyHolder::GetSaluteCounter());
    EXPECT_TRUE(Look("salute_empty")->GetSprite()->IsVisible());
    EXPECT_FALSE(Look("salute_ready")->GetSprite()->IsVisible());
    // The sprays stop "time_active" (3 s) after the firing.
    EXPECT_NEAR(3.0f, Salute().GetSprayTimer(), 0.11f);
    const int sprays = FramesUntil([this] { return Salute().GetSprayTimer() <= 0.0f; });
    EXPECT_GE(sprays, 29);
    EXPECT_LE(sprays, 31);
    // The next firing needs the whole bonus again.
    Tasks().AddBonus(9);
    Step(5);
    EXPECT_EQ(TSalute::kCharging, Salute().GetState());
    // A waiter who arrives while it charges finishes without effect.
    Salute().StartTask();
    EXPECT_EQ(salutes + 1, TTrophyHolder::GetSaluteCounter());
    EXPECT_EQ(9, Tasks().GetBonus());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST_F(SaluteTest, FilesAndLevelValuesTheFireworksMustSurvive) {
    struct Case {
        const char* name;
        const char* times;
        const char* level;
        bool ready;
        float spray;  // the sprays' timer one frame after a firing
    };
    const Case cases[] = {
        {"max_bonus 0 never charges", "time_active='3'", "salute='1' max_bonus='0'", false, 0.0f},
        {"time_active 0: the sprays stop at once", "time_active='0'", kSaluteLevel, true, -0.1f},
        {"time_active -1: as 0", "time_active='-1'", kSaluteLevel, true, -0.1f},
        {"glow times 0: each phase a frame", "hl_fade_in_time='0' hl_fade_out_time='0' time_active='1'", kSaluteLevel,
         true, 0.9f},
        {"glow times -1 and nan", "hl_fade_in_time='-1' hl_active_time='nan' hl_fade_out_time='nan' time_active='1'",
         kSaluteLevel, true, 0.9f},
    };
    for (const Case& c : cases) {
        ReplaceFile("config/world01/o_salute.xml", SaluteFile(c.times));
        WatchWarnings({"Warning: TStation", "Warning: TSalute"});
        StartLevel(c.level);
        Charge();
        Step(20);
        EXPECT_EQ(c.ready, Salute().GetState() == TSalute::kReady) << c.name;
        for (int i = 0; i < 20; ++i) {
            Step();
            EXPECT_TRUE(std::isfinite(Salute().GetGlowLevel())) << c.name;
            EXPECT_GE(Salute().GetGlowLevel(), 0.0f) << c.name;
            EXPECT_LE(Salute().GetGlowLevel(), 1.0f) << c.name;
            EXPECT_TRUE(std::isfinite(Salute().GetGlowTimer())) << c.name;
        }
        if (c.ready) {
            Salute().StartTask();
            Step();
            EXPECT_NEAR(c.spray, Salute().GetSprayTimer(), 0.02f) << c.name;
        }
        EXPECT_TRUE(m_warnings.empty()) << c.name << ": " << m_warnings.front();
    }
}

TEST_F(SaluteTest, MissingElementsOfTheLookAreNamedOnceAndTheFireworksStillWork) {
    ReplaceFile("config/world01/o_salute.xml",
                SaluteFile("time_active='1'", "<graphics holder_layer='0'><other type='sprite'/></graphics>"));
    StartLevel(kSaluteLevel);
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: TSalute has no graphics element \"salute_empty\"; it shows nothing there",
                  "Warning: TSalute has no graphics element \"salute_ready\"; it shows nothing there",
                  "Warning: TSalute has no graphics element \"fx_ready\"; it shows nothing there"}),
              m_warnings);
    m_warnings.clear();
    Charge();
    EXPECT_EQ(TSalute::kReady, Salute().GetState());
    Salute().StartTask();
    EXPECT_EQ(TSalute::kCharging, Salute().GetState());
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

} // namespace salutetest
