// The glass slides in the running mini-game (MiniGameRun.h), over a level of empty waves (goal
// kind 2, 3 fruits a glass): a table of elements and frame times stepped on the game timer; the
// sample's empty glass sliding in once the level plays, past a click on the start banner; a full
// glass filled just before time-up sliding out and paying its one piaster before the level ends;
// the level left mid-slide paying nothing; slides made outside a mini-game.
#include "game/minigame/effects/TFXMiniGameCollectPiaster.h"
#include "game/effects/fx/fx_utils.h"
#include "game/minigame/MiniGameRun.h"
#include "game/minigame/effects/TFXMiniGameGlassIn.h"
#include "game/minigame/effects/TFXMiniGameGlassOut.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "platform/gpu/golden_image.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mgslidetest {

using namespace mgtest;

constexpr const char* kSlideLevels = "<levels><level01 level_time='20' goal_type='2' goal_points='3'/></levels>";

class MiniGameGlassSlideTest : public MiniGameRun {
protected:
    void SetUp() override {
        MiniGameRun::SetUp();
        m_assets = UseOwnAssets({});
        WriteOwnAsset(m_assets, "minigame/levels.xml", kSlideLevels);
    }
    // The mini-game of level 1 without its tutorial, at its start panel.
    static void AddStartPanel(Probe& probe) {
        Do(probe, [] { SwitchTutorialsOff(); });
        AddMiniGame(probe, 1);
        Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
        Do(probe, [] { Ran(); });
    }
    // Play, with the start banner clicked away in the next frame.
    static void AddGameplay(Probe& probe) {
        Do(probe, [] { Send("gameplay"); });
        Do(probe, [] { SendClick(5, 5); });
    }
    // A step whose body runs in this frame; the game clock then moves `nextMs` for the next one.
    static void Step(Probe& probe, int nextMs, std::function<void()> body) {
        probe.steps.push_back([nextMs, body] {
            body();
            gMgNow += uint64_t(nextMs);
            return true;
        });
    }
    std::string m_assets;
};

TMiniGameEffectHolder& Effects() { return *MiniGame()->GetSession()->GetEffectHolder(); }
TMiniGameObjectHolder& Objects() { return *MiniGame()->GetSession()->GetObjectHolder(); }

std::string Num(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int CountPiasters() {
    int count = 0;
    for (const auto& effect : Effects().GetEffects())
        count += dynamic_cast<TFXMiniGameCollectPiaster*>(effect.get()) != nullptr;
    return count;
}

TFXMiniGameGlassOut* FindGlassOut() {
    for (const auto& effect : Effects().GetEffects())
        if (auto* out = dynamic_cast<TFXMiniGameGlassOut*>(effect.get()))
            return out;
    return nullptr;
}

// One slide each, made from its element in the running mini-game (at its start panel, where the
// session does not step its own effects) and updated once a frame. A frame time of 0 is a frame
// of the paused game timer; 250 ms is held to the timer's longest frame, 0.1 s. The row reads the
// glass's layer, its x after each update, "done at" the update that ended it, and its y.
TEST_F(MiniGameGlassSlideTest, SlidesMoveOnTheGameTimerUntilTheirEndXAndEndAtOnceWhenTheyCannotMove) {
    struct Case {
        const char* name;
        std::string element;
        std::vector<int> frameMs;
        bool out = false;
    };
    const std::string tail = " layer='0'";
    const std::vector<Case> cases = {
        {"16 ms frames", "start_position='100,50' end_position='140,7' speed='1000'" + tail, {16, 16, 16, 16}},
        {"long frames", "start_position='0,5' end_position='100,5' speed='500'" + tail, {40, 250, 250, 16}},
        {"end at start", "start_position='100,50' end_position='100,90' speed='100'" + tail, {16}},
        {"end left", "start_position='100,50' end_position='20,50' speed='100'" + tail, {16}},
        {"speed 0", "start_position='100,50' end_position='300,50' speed='0'" + tail, {16}},
        {"speed -5", "start_position='100,50' end_position='300,50' speed='-5'" + tail, {16}},
        {"speed nan", "start_position='100,50' end_position='300,50' speed='nan'" + tail, {16}},
        {"speed 1e39", "start_position='100,50' end_position='300,50' speed='1e39'" + tail, {16, 16}},
        {"paused", "start_position='0,3' end_position='40,3' speed='1000'" + tail, {16, 0, 0, 16, 16, 16}},
        {"start nan,1e39", "start_position='nan,1e39' end_position='10,0' speed='1000'" + tail, {16, 16}},
        {"start x", "start_position='x' end_position='10,0' speed='1000'" + tail, {16, 16}},
        {"no attributes", "", {16}},
        {"layer -2^31", "start_position='0,0' end_position='10,0' speed='1000' layer='-2147483648'", {16, 16}},
        {"layer 2^31-1", "start_position='0,0' end_position='10,0' speed='1000' layer='2147483647'", {16, 16}},
        {"out 16 ms", "start_position='0,9' end_position='20,9' speed='1000'" + tail, {16, 16, 16}, true},
        {"out end left", "start_position='50,9' end_position='0,9' speed='1000'" + tail, {16}, true},
        {"slow", "start_position='0,0' end_position='1e9,0' speed='1'" + tail, std::vector<int>(305, 250)},
    };
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    auto doc = std::make_shared<TiXmlDocument>();
    auto slide = std::make_shared<std::unique_ptr<TFXMiniGameGlassSlide>>();
    auto updates = std::make_shared<int>(0);
    std::vector<std::string> seen(cases.size());
    for (size_t c = 0; c < cases.size(); ++c) {
        const Case& one = cases[c];
        std::string& row = seen[c];
        const std::vector<int>& ms = one.frameMs;
        Step(probe, ms[0], [&one, &row, &ms, doc, slide, updates] {
            doc->Clear();
            doc->Parse(("<fx_glass " + one.element + "/>").c_str());
            if (one.out)
                *slide = std::make_unique<TFXMiniGameGlassOut>(doc->RootElement(), 3);
            else
                *slide = std::make_unique<TFXMiniGameGlassIn>(doc->RootElement());
            *updates = 0;
            TMiniGameGlass* glass = (*slide)->GetGlass();
            row = "layer " + std::to_string(glass->GetProgress()->GetParent()->GetLayer()) + " kind " +
                  std::to_string(glass->GetType()) + " juice " + std::to_string(glass->GetProgress()->IsVisible()) +
                  " x";
            if (ms[0] == 0)
                TGlobals::GetInstance()->GetGameTimer().SetPaused(true);
        });
        for (size_t f = 0; f < ms.size(); ++f) {
            const int next = f + 1 < ms.size() ? ms[f + 1] : 16;
            const bool paused = ms[f] == 0;
            const bool pauseNext = next == 0;
            const bool brief = ms.size() > 50;
            Step(probe, next, [&row, slide, updates, paused, pauseNext, brief] {
                if (*slide && !(*slide)->IsDone()) {
                    (*slide)->Update();
                    ++*updates;
                    const OC50::TVec2 at = (*slide)->GetGlass()->GetPosition();
                    if (!brief)
                        row += " " + Num(at.x);
                    if ((*slide)->IsDone()) {
                        // Summed frame times drift in the last digits.
                        if (brief)
                            row += " " + std::to_string(std::lround(at.x));
                        row += " done at " + std::to_string(*updates) + " y " + Num(at.y);
                        slide->reset();
                    }
                }
                if (paused)
                    TGlobals::GetInstance()->GetGameTimer().SetPaused(false);
                if (pauseNext)
                    TGlobals::GetInstance()->GetGameTimer().SetPaused(true);
            });
        }
        Do(probe, [slide] { slide->reset(); });
    }
    auto piasters = std::make_shared<int>(-1);
    Do(probe, [piasters] { *piasters = CountPiasters(); });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        // Overshoots up to speed x dt are kept; the end's y is not used.
        "layer 5000 kind 2 juice 0 x 116 132 148 148 done at 4 y 50",
        "layer 5000 kind 2 juice 0 x 20 70 120 120 done at 4 y 5",
        "layer 5000 kind 2 juice 0 x 100 done at 1 y 50",
        "layer 5000 kind 2 juice 0 x 100 done at 1 y 50",
        "layer 5000 kind 2 juice 0 x 100 done at 1 y 50",
        "layer 5000 kind 2 juice 0 x 100 done at 1 y 50",
        "layer 5000 kind 2 juice 0 x 100 done at 1 y 50",
        // A speed past the effects' range is held to its top, 1e6 px/s, and overshoots at once.
        "layer 5000 kind 2 juice 0 x 16100 16100 done at 2 y 50",
        "layer 5000 kind 2 juice 0 x 16 16 16 32 48 48 done at 6 y 3",
        // "nan" is no number (0); 1e39 is held to the places' top, 2048.
        "layer 5000 kind 2 juice 0 x 16 16 done at 2 y 2048",
        "layer 5000 kind 2 juice 0 x 16 16 done at 2 y 0",
        "layer 5000 kind 2 juice 0 x 0 done at 1 y 0",
        "layer -95000 kind 2 juice 0 x 16 16 done at 2 y 0",
        "layer 105000 kind 2 juice 0 x 16 16 done at 2 y 0",
        "layer 5000 kind 3 juice 1 x 16 32 32 done at 3 y 9",
        "layer 5000 kind 3 juice 1 x 50 done at 1 y 9",
        // 30 s of 0.1 s frames at 1 px/s, then the stop.
        "layer 5000 kind 2 juice 0 x 30 done at 301 y 0",
    };
    EXPECT_EQ(expected, seen);
    // Each glass sliding out paid its piaster as it went.
    EXPECT_EQ(2, *piasters);
    EXPECT_EQ(4u, LogProblemsNaming(Log(), {"TFXMiniGameGlassIn: speed"}).size());
    EXPECT_EQ(1u, LogProblemsNaming(Log(), {"\"speed\" is \"1e39\"; 1e+06 is used (-1e+06..1e+06)"}).size());
    EXPECT_EQ(1u,
              LogProblemsNaming(Log(), {"\"start_position\" is \"nan,1e39\"; 0,2048 is used (-1024..2048)"}).size());
    EXPECT_EQ(1u, LogProblemsNaming(Log(), {"without reaching x"}).size());
}

// The sample's "fx_glass_in": the empty glass of the goal kind waits at its start from the
// level's show through the start panel and slides in once the level plays; a click on the start
// banner ends the banner, not the slide; the slot frees itself in the frame after the glass
// reached its end x, 1200 px/s on 16 ms frames from -60 to 900.
TEST_F(MiniGameGlassSlideTest, TheSampleGlassSlidesInOnceTheLevelPlaysPastAClickOnTheBanner) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::string> seen;
    auto xs = std::make_shared<std::vector<float>>();
    auto ys = std::make_shared<std::set<float>>();
    Frames(probe, 3);
    Do(probe, [&seen] {
        auto* in = dynamic_cast<TFXMiniGameGlassIn*>(Effects().GetGlassIn());
        TMiniGameGlass* glass = in ? in->GetGlass() : nullptr;
        if (!glass)
            return;
        seen.push_back("start panel: at " + Num(glass->GetPosition().x) + "," + Num(glass->GetPosition().y) +
                       " kind " + std::to_string(glass->GetType()) + " layer " +
                       std::to_string(glass->GetProgress()->GetParent()->GetLayer()) + " juice " +
                       std::to_string(glass->GetProgress()->IsVisible()));
        Send("gameplay");
    });
    Do(probe, [&seen] {
        SendClick(5, 5);
        seen.push_back("clicked: banner " + std::to_string(!Effects().IsLevelStartOver()) + " glass " +
                       std::to_string(!Effects().IsGlassEffectOver()));
    });
    Add(probe, [xs, ys] {
        auto* in = dynamic_cast<TFXMiniGameGlassIn*>(Effects().GetGlassIn());
        if (!in)
            return true;
        xs->push_back(in->GetGlass()->GetPosition().x);
        ys->insert(in->GetGlass()->GetPosition().y);
        return false;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"start panel: at -60,120 kind 2 layer 5012 juice 0",
                                        "clicked: banner 0 glass 1"}),
              seen);
    EXPECT_EQ((std::set<float>{120.0f}), *ys);
    // The click's frame moved it once already: 960 px take 50 steps of 19.2 px.
    ASSERT_EQ(49u, xs->size());
    EXPECT_NEAR(-60.0 + 2 * 19.2, xs->front(), 1e-3);
    EXPECT_NEAR(-60.0 + 50 * 19.2, xs->back(), 1e-2);
    EXPECT_TRUE(LogProblemsNaming(Log(), {"TFXMiniGameGlass"}).empty());
}

// On OpenGL, in the running game: the sample's empty glass halfway in (x 420 of -60 to 900),
// the game timer paused while the frame is taken; its random sparkle hidden. The frame's top
// left 640 by 320.
TEST_F(MiniGameGlassSlideTest, TheSampleGlassHalfwayInAsDrawn) {
    Probe probe;
    probe.realDisplay = true;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    // The banner clicked away far from the glass: the click's burst stays out of the picture.
    Do(probe, [] { Send("gameplay"); });
    Do(probe, [] { SendClick(1000, 740); });
    Add(probe, [] {
        auto* in = dynamic_cast<TFXMiniGameGlassIn*>(Effects().GetGlassIn());
        if (!in || in->GetGlass()->GetPosition().x < 419.99f)
            return false;
        in->GetGlass()->GetSparkle()->SetVisible(false);
        TGlobals::GetInstance()->GetGameTimer().SetPaused(true);
        return true;
    });
    FrameCapture capture;
    qztest::Image frame;
    AddFrameCapture(probe, capture, frame);
    auto x = std::make_shared<float>(0.0f);
    Do(probe, [x] {
        if (auto* in = dynamic_cast<TFXMiniGameGlassIn*>(Effects().GetGlassIn()))
            *x = in->GetGlass()->GetPosition().x;
        TGlobals::GetInstance()->GetGameTimer().SetPaused(false);
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_NEAR(420.0, *x, 1e-2);
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 640, 320), QZ_GOLDEN_DIR, "minigame_glass_in"));
}

// A glass filled in the last frame of the level's time: the full glass (fill 1) slides out, the
// glass-full burst beside it; in the update it ends, its piaster starts, one only; the level
// ends after the piaster arrived, with the score 1.
TEST_F(MiniGameGlassSlideTest, AGlassFilledAtTimeUpSlidesOutAndPaysOnePiasterBeforeTheLevelEnds) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    AddGameplay(probe);
    Add(probe, [] { return Effects().IsGlassEffectOver(); });
    std::vector<std::string> seen;
    Do(probe, [&seen] {
        for (int i = 0; i < 3; ++i)
            Objects().OnObjectCollected();
        MiniGame()->GetSession()->ClearTimeLeft();
        TFXMiniGameGlassOut* out = FindGlassOut();
        TMiniGameGlass* glass = out ? out->GetGlass() : nullptr;
        if (!glass)
            return;
        seen.push_back("filled: kind " + std::to_string(glass->GetType()) + " juice rows " +
                       std::to_string(glass->GetProgress()->GetDrawSpec().sourceRect.top) + " at " +
                       Num(glass->GetPosition().x) + "," + Num(glass->GetPosition().y) + " effects " +
                       std::to_string(Effects().GetEffects().size()));
    });
    auto piasters = std::make_shared<std::set<const void*>>();
    auto sliding = std::make_shared<int>(0);
    Add(probe, [&seen, piasters, sliding] {
        if (MiniGame()->GetState() != TMiniGame::kPlaying) {
            seen.push_back("ended: state " + std::to_string(MiniGame()->GetState()) + " score " +
                           std::to_string(MiniGame()->GetSession()->GetScore()));
            return true;
        }
        const bool out = FindGlassOut() != nullptr;
        *sliding += out;
        for (const auto& effect : Effects().GetEffects())
            if (dynamic_cast<TFXMiniGameCollectPiaster*>(effect.get())) {
                if (piasters->insert(effect.get()).second)
                    seen.push_back("piaster: glass out " + std::to_string(out) + " score " +
                                   std::to_string(MiniGame()->GetSession()->GetScore()));
            }
        return false;
    });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "filled: kind 2 juice rows 0 at 900,120 effects 2",
        "piaster: glass out 0 score 0",
        "ended: state 3 score 1",
    };
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(1u, piasters->size());
    // 190 px at 500 px/s on 16 ms frames: 24 steps, then the end.
    EXPECT_EQ(24, *sliding);
}

// The level left through the pause dialog's restart while a full glass slides out: the old
// session goes with its glass and no piaster, and nothing reaches the new one. A glass-out
// deleted mid-slide outside the teardown pays its piaster, once.
TEST_F(MiniGameGlassSlideTest, LeavingMidSlidePaysNothingAndAGlassDeletedMidSlidePaysOnce) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    AddGameplay(probe);
    std::vector<std::string> seen;
    Do(probe, [&seen] {
        auto out = std::make_unique<TFXMiniGameGlassOut>(
            FindFxElement(kMiniGameFxParams, "fx_glass_out", "test"), 1);
        out->Update();
        const float x = out->GetGlass()->GetPosition().x;
        const int before = CountPiasters();
        out.reset();
        seen.push_back("deleted at " + Num(x) + ": piasters " + std::to_string(before) + " to " +
                       std::to_string(CountPiasters()));
    });
    Do(probe, [] {
        for (int i = 0; i < 3; ++i)
            Objects().OnObjectCollected();
    });
    Frames(probe, 5);
    Do(probe, [&seen] {
        TFXMiniGameGlassOut* out = FindGlassOut();
        seen.push_back("sliding " + std::to_string(out && !out->IsDone()) + " piasters " +
                       std::to_string(CountPiasters()));
        Send("restart_level");
    });
    Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kFadingIn; });
    Do(probe, [&seen] {
        seen.push_back("restarted: score " + std::to_string(MiniGame()->GetSession()->GetScore()) + " effects " +
                       std::to_string(Effects().GetEffects().size()) + " glass in " +
                       std::to_string(!Effects().IsGlassEffectOver()));
    });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "deleted at 908: piasters 0 to 1",
        "sliding 1 piasters 1",
        "restarted: score 0 effects 0 glass in 1",
    };
    EXPECT_EQ(expected, seen);
}

// Outside a mini-game there is no glass to slide: each slide is done from the start, logged once.
TEST_F(MiniGameGlassSlideTest, SlidesMadeOutsideAMiniGameHaveNoGlassAndAreDone) {
    Probe probe;
    StartOnTestClock(probe);
    std::vector<std::string> seen;
    Do(probe, [&seen] {
        TiXmlDocument doc;
        doc.Parse("<fx_glass start_position='0,0' end_position='100,0' speed='100'/>");
        TFXMiniGameGlassIn in(doc.RootElement());
        auto out = std::make_unique<TFXMiniGameGlassOut>(doc.RootElement(), 2);
        in.Update();
        out->Update();
        seen.push_back("in " + std::to_string(in.GetGlass() != nullptr) + std::to_string(in.IsDone()) + " out " +
                       std::to_string(out->GetGlass() != nullptr) + std::to_string(out->IsDone()));
        out.reset();
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"in 01 out 01"}), seen);
    EXPECT_EQ(2u, LogProblemsNaming(Log(), {"no mini-game running"}).size());
}

} // namespace mgslidetest
