// The mini-game's play in the running game (MiniGameRun.h), over a fixture level file and emitter
// file of the test's own with the shuffles seeded through the test seam: the kinds and emitters
// of waves, the emitters' orders, overlapping fruits, wrong clicks, when waves come, a fruit
// thrown up, the chain from a goal click to the glass's count on the window's own frames, leaving
// mid-chain, and the juice glass's fills.
#include "core/render/TTexture.h"
#include "core/sprites/TSprite.h"
#include "game/DrawnSprites.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_tables.h"
#include "game/effects/fx/TFXLuaEffect.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/minigame/effects/TFXMiniGameCollectObject.h"
#include "game/minigame/effects/TFXMiniGameThrowAwayObject.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/minigame/MiniGameRun.h"
#include "game/minigame/TMiniGameEffectHolder.h"
#include "game/minigame/TMiniGameGlass.h"
#include "game/minigame/TMiniGameHud.h"
#include "game/minigame/TMiniGameObject.h"
#include "game/minigame/TMiniGameObjectEmitter.h"
#include "game/minigame/TMiniGameObjectHolder.h"
#include "game/minigame/TMiniGameStatusPanel.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mgplaytest {

using namespace mgtest;

class MiniGamePlayTest : public MiniGameRun {
protected:
    void SetUp() override {
        MiniGameRun::SetUp();
        m_assets = UsePlayAssets();
    }
    // The mini-game of level 1 without its tutorial, at its start panel (nothing moves there).
    static void AddStartPanel(Probe& probe) {
        Do(probe, [] { SwitchTutorialsOff(); });
        AddMiniGame(probe, 1);
        Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
        Do(probe, [] { Ran(); });
    }
    std::string m_assets;
};

TMiniGameObjectHolder& Holder() { return *MiniGame()->GetSession()->GetObjectHolder(); }
TMiniGameEffectHolder& Effects() { return *MiniGame()->GetSession()->GetEffectHolder(); }

// The holder's fruits finished and gone, with no wave after them.
void ClearFruits() {
    TMiniGameSession* session = MiniGame()->GetSession();
    const float left = session->GetTimeLeft();
    session->ClearTimeLeft();
    for (const auto& fruit : Holder().GetObjects())
        fruit->SetDone(true);
    Holder().Update();
    if (left > 0.0f)
        session->ResetTimeLeft();
}

int EmitterOf(TMiniGameObject& fruit) {
    const OC50::TVec2 start = fruit.GetPosition();
    return start.x < 0.0f ? 0 : start.x > 1024.0f ? 1 : 2;
}

// Waves of fixed seeds: 3 goal fruits of 7 come first, then one of each other kind; of 2 goal of
// 14, four kinds end with 3 and one with 2 (the goal kind at least 2); the start emitters' counts
// differ by at most 1.
TEST_F(MiniGamePlayTest, WavesTakeGoalFruitsFirstThenTheFewestKindsAndEmittersInShuffledTurns) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::string> problems;
    std::set<std::string> orders;
    Do(probe, [&] {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            TGlobals::GetInstance()->SeedShuffles(seed);
            ClearFruits();
            Holder().EmitWave(2, 3, 7);
            std::vector<int> kinds;
            int emitters[3] = {};
            for (const auto& fruit : Holder().GetObjects()) {
                kinds.push_back(fruit->GetType());
                ++emitters[EmitterOf(*fruit)];
            }
            std::string order;
            for (int kind : kinds)
                order += std::to_string(kind);
            orders.insert(order);
            std::vector<int> rest(kinds.begin() + 3, kinds.end());
            std::sort(rest.begin(), rest.end());
            if (order.substr(0, 3) != "222" || rest != std::vector<int>{0, 1, 3, 4})
                problems.push_back("seed " + std::to_string(seed) + " 3 of 7: " + order);
            if (*std::max_element(emitters, emitters + 3) - *std::min_element(emitters, emitters + 3) > 1)
                problems.push_back("seed " + std::to_string(seed) + " emitters of 7 uneven");

            ClearFruits();
            Holder().EmitWave(2, 2, 14);
            int counts[5] = {};
            for (const auto& fruit : Holder().GetObjects())
                ++counts[fruit->GetType()];
            std::vector<int> sorted(counts, counts + 5);
            std::sort(sorted.begin(), sorted.end());
            if (sorted != std::vector<int>{2, 3, 3, 3, 3} || counts[2] < 2)
                problems.push_back("seed " + std::to_string(seed) + " 2 of 14 uneven");
        }
        ClearFruits();
        // A wave past the cap is cut; a goal kind outside the kinds throws the others only.
        Holder().EmitWave(2, 1000000, 1000000);
        problems.push_back("cap " + std::to_string(Holder().GetObjects().size()));
        ClearFruits();
        Holder().EmitWave(9, 3, 5);
        problems.push_back("kinds of goal 9: " + std::to_string(Holder().GetObjects().size()));
        ClearFruits();
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"cap 256", "kinds of goal 9: 5"}), problems);
    // The other kinds come in more than one order over the seeds.
    EXPECT_GT(orders.size(), 3u);
}

// An emitter of five focus points hands out its points evenly, round after shuffled round, never
// the same point twice in a row across its reshuffles; an emitter of none gives (0, 0).
TEST_F(MiniGamePlayTest, EmittersGiveEveryPointOnceARoundAndNoPointTwiceInARow) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::string> problems;
    Do(probe, [&] {
        for (uint32_t seed : {1u, 7u, 42u}) {
            TGlobals::GetInstance()->SeedShuffles(seed);
            TMiniGameObjectEmitter focus(TMiniGameObjectEmitter::kFocus);
            OC50::TVec2 last(-1.0f, -1.0f);
            std::map<std::pair<float, float>, int> counts;
            for (int i = 0; i < 200; ++i) {
                const OC50::TVec2 point = focus.GetNextPoint();
                if (point == last)
                    problems.push_back("twice in a row, seed " + std::to_string(seed));
                last = point;
                ++counts[{point.x, point.y}];
            }
            // A round that would start with the last point skips it, so rounds drift by one.
            for (const auto& [point, count] : counts)
                if (count < 35 || count > 45)
                    problems.push_back("uneven, seed " + std::to_string(seed));
            if (counts.size() != 5u)
                problems.push_back("points missing, seed " + std::to_string(seed));
        }
        TMiniGameObjectEmitter none(3);
        const OC50::TVec2 nothing = none.GetNextPoint();
        problems.push_back("none " + std::to_string(nothing.x) + "," + std::to_string(nothing.y));
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"none 0.000000,0.000000"}), problems);
}

// Two fruits on one spot: only the older is highlighted and clicked. A wrong click empties the
// glass's count one short of full, throws the fruit away to a margin line, plays its sound and
// bursts as a click of the bar does (the effect "click" with its ring and sparks);
// the next goal fruit counts 1. No wave comes while a fruit flies, nor after the time is up.
TEST_F(MiniGamePlayTest, OverlapsWrongClicksAndWhenWavesCome) {
    WriteOwnAsset(m_assets, "config/minigame/emitters.xml",
                  "<root><left><p position='100,400'/></left><right><p position='100,400'/></right>"
                  "<bottom><p position='100,400'/></bottom><focus_points><p position='100,100'/></focus_points></root>");
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::string> seen;
    Do(probe, [&] {
        TGlobals::GetInstance()->SeedShuffles(3);
        ClearFruits();
        Holder().EmitWave(2, 1, 2);
        auto& fruits = Holder().GetObjects();
        TMiniGameObject* older = fruits.front().get();
        TMiniGameObject* younger = fruits.back().get();
        // Hovered first: the operands of one expression are evaluated in no set order.
        const bool hovered = Holder().UpdateHover(OC50::TPoint(100, 400));
        seen.push_back("hover " + std::to_string(hovered) + " older " +
                       std::to_string(Holder().GetHoveredObject() == older) + " highlights " +
                       std::to_string(qzgametest::OverlayOf(*older->GetSprite())->GetDrawSpec().alpha > 0.0f &&
                                      qzgametest::OverlayOf(*older->GetSprite())->IsVisible()) +
                       std::to_string(qzgametest::OverlayOf(*younger->GetSprite())->IsVisible()));
        // One short of full, then the younger (a wrong fruit) clicked once the older has gone.
        Holder().OnObjectCollected();
        Holder().OnObjectCollected();
        Ran();
        Holder().OnClick(OC50::TPoint(100, 400));
        seen.push_back("click older: done " + std::to_string(older->IsDone()) + " younger " +
                       std::to_string(younger->IsDone()) + " count " + std::to_string(Holder().GetCollectedCount()) +
                       Ran());
        Holder().Update();
        seen.push_back("after update: fruits " + std::to_string(Holder().GetObjects().size()) + " hovered " +
                       std::to_string(Holder().GetHoveredObject() != nullptr));
        Holder().OnClick(OC50::TPoint(100, 400));
        // The fruit thrown away flies to a margin.
        const TFXMiniGameThrowAwayObject* away = nullptr;
        for (const auto& effect : Effects().GetEffects())
            if (auto* thrown = dynamic_cast<const TFXMiniGameThrowAwayObject*>(effect.get()))
                away = thrown;
        const OC50::TVec2 end = away ? away->GetEnd() : OC50::TVec2(0, 0);
        const bool onMargin = away && (end.x == -80.0f || end.x == 1104.0f || end.y == -80.0f);
        seen.push_back("wrong click: count " + std::to_string(Holder().GetCollectedCount()) + " margin " +
                       std::to_string(onMargin) + Ran());
        // The wrong click's burst is the click layer's effect, with both its parts.
        std::string bursts;
        for (const auto& effect : Effects().GetEffects())
            if (auto* lua = dynamic_cast<TFXLuaEffect*>(effect.get())) {
                bursts += " " + std::string(lua->GetSprite()->GetLoadedEffect().CStr()) + " (";
                if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek())
                    for (const TFxSpritePtr& part : task->GetEffects())
                        if (part->GetParent() == lua->GetSprite().get())
                            bursts += " " + std::string(part->GetLoadedEffect().CStr());
                bursts += " )";
            }
        seen.push_back("bursts" + bursts);
        Holder().OnObjectCollected();
        seen.push_back("next goal fruit: count " + std::to_string(Holder().GetCollectedCount()));
        // A fruit in flight: no wave.
        ClearFruits();
        Holder().EmitWave(2, 1, 1);
        Holder().Update();
        seen.push_back("in flight: fruits " + std::to_string(Holder().GetObjects().size()));
        // Time up: the screen empties and stays so.
        MiniGame()->GetSession()->ClearTimeLeft();
        for (const auto& fruit : Holder().GetObjects())
            fruit->SetDone(true);
        Holder().Update();
        Holder().Update();
        seen.push_back("time up: fruits " + std::to_string(Holder().GetObjects().size()));
        MiniGame()->GetSession()->ResetTimeLeft();
        Holder().Update();
        seen.push_back("time again: fruits " + std::to_string(Holder().GetObjects().size()));
        // Thrown straight up from y 400 at 600 px/s under 420 px/s²: it rises past the top and
        // falls back, finished only past the bottom margin.
        ClearFruits();
        Holder().EmitWave(2, 1, 1);
        TMiniGameObject* fruit = Holder().GetObjects().front().get();
        float highest = fruit->GetPosition().y;
        float lowest = highest;
        int steps = 0;
        MiniGame()->GetSession()->ClearTimeLeft();
        while (!Holder().IsEmpty() && steps < 1000) {
            highest = std::min(highest, fruit->GetPosition().y);
            lowest = std::max(lowest, fruit->GetPosition().y);
            Holder().Update();
            ++steps;
        }
        char line[120];
        std::snprintf(line, sizeof line, "thrown up: top %.0f bottom %.0f steps %d", double(highest), double(lowest),
                      steps);
        seen.push_back(line);
        MiniGame()->GetSession()->ResetTimeLeft();
    });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "hover 1 older 1 highlights 10",
        "click older: done 1 younger 0 count 2 +item_fly.ogg +mg_right_click.ogg",
        "after update: fruits 1 hovered 0",
        "wrong click: count 0 margin 1 +item_fly.ogg +mg_wrong_click.ogg",
        "bursts fx/sparkle.lua ( ) click ( click/ring click/sparkle )",
        "next goal fruit: count 1",
        "in flight: fruits 1",
        "time up: fruits 0",
        "time again: fruits 7",
        "thrown up: top -24 bottom 833 steps 216",
    };
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(std::vector<std::string>{}, LogProblemsNaming(Log(), {"TFxSprite", "TFXLuaEffect"}));
}

// With the tutorials on, the first fruit of mini-game level 1 is the tutorial fruit, thrown from
// the file's first point towards its first focus; it asks for the first hint once past the
// activation point, and when it goes nothing points at it. Later waves have none. Level 2's goal
// kind 7 is refused: kind 0 is its goal.
TEST_F(MiniGamePlayTest, TheTutorialFruitAsksForTheHintOnceAndAGoalKindOutsideTheKindsReadsZero) {
    Probe probe;
    StartOnTestClock(probe);
    AddMiniGame(probe, 1);
    Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
    std::vector<std::string> seen;
    Do(probe, [&seen] {
        TGlobals::GetInstance()->SeedShuffles(11);
        // The level's first wave, at its speed.
        Holder().Update();
        TMiniGameObject* tutorial = Holder().GetTutorialObject();
        TMiniGameSession* session = MiniGame()->GetSession();
        seen.push_back("first " + std::to_string(tutorial == Holder().GetObjects().front().get()) + " at " +
                       std::to_string(int(tutorial->GetPosition().x)) + "," +
                       std::to_string(int(tutorial->GetPosition().y)) + " focus " +
                       std::to_string(int(tutorial->GetFocus().x)) + "," + std::to_string(int(tutorial->GetFocus().y)) +
                       " requested " + std::to_string(session->IsHintRequested()));
        int steps = 0;
        while (!session->IsHintRequested() && Holder().GetTutorialObject() && steps < 200) {
            Holder().Update();
            ++steps;
        }
        ASSERT_TRUE(Holder().GetTutorialObject());
        seen.push_back("requested " + std::to_string(session->IsHintRequested()) + " past " +
                       std::to_string(tutorial->GetPosition().x >= 200.0f && tutorial->GetPosition().y <= 400.0f) +
                       " still tutorial " + std::to_string(tutorial->IsTutorial()));
        tutorial->SetDone(true);
        Holder().Update();
        seen.push_back("gone: tutorial " + std::to_string(Holder().GetTutorialObject() != nullptr));
        ClearFruits();
        Holder().EmitWave(2, 3, 7);
        seen.push_back("next wave: tutorial " + std::to_string(Holder().GetTutorialObject() != nullptr));
        ClearFruits();
        Send("next_level");
    });
    Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
    Do(probe, [&seen] { seen.push_back("level 2 goal " + std::to_string(Holder().GetGoalType())); });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "first 1 at 0,500 focus 400,100 requested 0",
        "requested 1 past 1 still tutorial 0",
        "gone: tutorial 0",
        "next wave: tutorial 0",
        "level 2 goal 0",
    };
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(1u, LogProblemsNaming(Log(), {"goal_type 7 is no fruit kind"}).size());
}

// The chain on the window's own frames: a click ends the level-start banner; a goal fruit clicked
// gives its burst and its flight into the glass in that frame, and the count when the flight
// arrives; the glass's last fruit gives the glass-full burst, the juice sound and a new count.
// Leaving by the pause dialog's restart while a fruit flies into the glass counts nothing.
TEST_F(MiniGamePlayTest, AGoalClickBurstsFliesAndCountsOnArrivalAndLeavingMidChainCountsNothing) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::string> seen;
    Do(probe, [] {
        TGlobals::GetInstance()->SeedShuffles(5);
        Send("gameplay");
    });
    Do(probe, [&seen] {
        seen.push_back("banner " + std::to_string(!Effects().IsLevelStartOver()));
        SendClick(5, 5);
    });
    Do(probe, [&seen] { seen.push_back("after click: banner " + std::to_string(!Effects().IsLevelStartOver())); });
    // A goal fruit well inside the screen, clicked.
    Add(probe, [] {
        for (const auto& fruit : Holder().GetObjects()) {
            const OC50::TVec2 at = fruit->GetPosition();
            if (fruit->GetType() != 2 || at.x < 100 || at.x > 900 || at.y < 100 || at.y > 650)
                continue;
            // Two fruits in the glass already: this one fills it.
            Holder().OnObjectCollected();
            Holder().OnObjectCollected();
            Ran();
            SendClick(int(std::lround(at.x)), int(std::lround(at.y)));
            return true;
        }
        return false;
    });
    auto frames = std::make_shared<int>(0);
    Do(probe, [&seen] {
        std::string kinds;
        for (const auto& effect : Effects().GetEffects()) {
            if (dynamic_cast<TFXLuaEffect*>(effect.get()))
                kinds += " burst";
            else if (dynamic_cast<TFXMiniGameCollectObject*>(effect.get()))
                kinds += " flight";
        }
        seen.push_back("clicked:" + kinds + " count " + std::to_string(Holder().GetCollectedCount()) + Ran());
    });
    Add(probe, [&seen, frames] {
        ++*frames;
        bool flying = false;
        std::string bursts;
        for (const auto& effect : Effects().GetEffects()) {
            flying |= dynamic_cast<TFXMiniGameCollectObject*>(effect.get()) != nullptr;
            if (auto* lua = dynamic_cast<TFXLuaEffect*>(effect.get()))
                bursts += " " + std::string(lua->GetSprite()->GetLoadedEffect().CStr());
        }
        if (flying)
            return false;
        seen.push_back("arrived: count " + std::to_string(Holder().GetCollectedCount()) + " glasses " +
                       std::to_string(Holder().GetFullGlassCount()) + " bursts" + bursts + Ran());
        return true;
    });
    // Mid-chain: a goal fruit into the glass, then the pause dialog's restart.
    Add(probe, [] {
        for (const auto& fruit : Holder().GetObjects()) {
            const OC50::TVec2 at = fruit->GetPosition();
            if (fruit->GetType() == 2 && at.x > 100 && at.x < 900 && at.y > 100 && at.y < 650) {
                SendClick(int(std::lround(at.x)), int(std::lround(at.y)));
                return true;
            }
        }
        return false;
    });
    Do(probe, [] { Send("restart_level"); });
    Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kFadingIn; });
    Do(probe, [&seen] {
        seen.push_back("restarted: count " + std::to_string(Holder().GetCollectedCount()) + " glasses " +
                       std::to_string(Holder().GetFullGlassCount()) + " score " +
                       std::to_string(MiniGame()->GetSession()->GetScore()) + " effects " +
                       std::to_string(Effects().GetEffects().size()));
    });
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(5u, seen.size());
    EXPECT_EQ("banner 1", seen[0]);
    EXPECT_EQ("after click: banner 0", seen[1]);
    EXPECT_EQ("clicked: burst flight count 2 +item_fly.ogg +mg_right_click.ogg", seen[2]);
    // The click's burst still runs beside the glass-full one.
    EXPECT_EQ("arrived: count 0 glasses 1 bursts fx/sparkle.lua fx/sparkle.lua +mg_juice_ready.ogg", seen[3]);
    EXPECT_EQ("restarted: count 0 glasses 0 score 0 effects 0", seen[4]);
    // The flight of a fruit from inside the screen to the glass takes well under a second.
    EXPECT_GT(*frames, 3);
    EXPECT_LT(*frames, 60);
}

// A double click on a slow frame: two clicks on one goal fruit reach the session in one frame. The
// first collects it (done, deleted at the next update); the second finds nothing there, so the
// fruit flies into the glass once and counts once.
TEST_F(MiniGamePlayTest, TwoClicksOnOneFruitInOneFrameCollectItOnce) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::string> seen;
    Do(probe, [] {
        TGlobals::GetInstance()->SeedShuffles(5);
        Send("gameplay");
    });
    Do(probe, [] { SendClick(5, 5); });
    Add(probe, [] {
        for (const auto& fruit : Holder().GetObjects()) {
            const OC50::TVec2 at = fruit->GetPosition();
            if (fruit->GetType() != 2 || at.x < 100 || at.x > 900 || at.y < 100 || at.y > 650)
                continue;
            // Alone under the pointer: a fruit behind it would rightly take the second click.
            bool alone = true;
            for (const auto& other : Holder().GetObjects()) {
                const OC50::TVec2 away = other->GetPosition() - at;
                alone = alone && (other.get() == fruit.get() || std::fabs(away.x) > 60 || std::fabs(away.y) > 60);
            }
            if (!alone)
                continue;
            Ran();
            for (int click = 0; click < 2; ++click)
                SendClick(int(std::lround(at.x)), int(std::lround(at.y)));
            return true;
        }
        return false;
    });
    Do(probe, [&seen] {
        int flights = 0;
        for (const auto& effect : Effects().GetEffects())
            flights += dynamic_cast<TFXMiniGameCollectObject*>(effect.get()) ? 1 : 0;
        seen.push_back("clicked twice: " + std::to_string(flights) + " flight" + Ran());
    });
    Add(probe, [&seen] {
        for (const auto& effect : Effects().GetEffects())
            if (dynamic_cast<TFXMiniGameCollectObject*>(effect.get()))
                return false;
        seen.push_back("arrived: count " + std::to_string(Holder().GetCollectedCount()));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"clicked twice: 1 flight +item_fly.ogg +mg_right_click.ogg", "arrived: count 1"}),
              seen);
}

// The juice glass of kind 2 at each fill: the column's source rows and place, the surface's place
// (the sample's column is 56 by 96 with its foot at (-28, 44) and 8 px at least; the surface
// rests at (0, 44) with no juice); a least height above the image's is held to it.
TEST_F(MiniGamePlayTest, GlassFillsShowTheColumnsBottomRowsWithTheSurfaceOnTop) {
    Probe probe;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::string> seen;
    auto describe = [](TMiniGameGlass& glass, const char* label) {
        const OC50::TRect& r = glass.GetProgress()->GetDrawSpec().sourceRect;
        const OC50::TMat3& p = glass.GetProgress()->GetDrawSpec().matrix;
        const OC50::TMat3& s = glass.GetSurface()->GetDrawSpec().matrix;
        char line[200];
        std::snprintf(line, sizeof line, "%s: shown %d%d rows %d-%d of %d wide at %g,%g surface %g,%g", label,
                      int(glass.GetProgress()->IsVisible()), int(glass.GetSurface()->IsVisible()), r.top, r.bottom,
                      r.right - r.left, double(p[2].x), double(p[2].y), double(s[2].x), double(s[2].y));
        return std::string(line);
    };
    Do(probe, [&] {
        TMiniGameGlass glass(2);
        seen.push_back(std::string("images ") + glass.GetProgress()->GetTexture()->GetName().CStr() + " " +
                       glass.GetIcon()->GetTexture()->GetName().CStr());
        const std::pair<float, const char*> fills[] = {{0.0f, "0"}, {-1.0f, "-1"}, {0.001f, "0.001"}, {0.5f, "0.5"},
                                                       {1.0f, "1"}, {2.0f, "2"},
                                                       {std::numeric_limits<float>::quiet_NaN(), "nan"}};
        for (const auto& [fill, label] : fills) {
            glass.SetProgress(0.5f);
            glass.SetProgress(fill);
            seen.push_back(describe(glass, label));
        }
    });
    Do(probe, [&] {
        WriteOwnAsset(m_assets, "config/minigame/glass.xml",
                      "<root sprite_progress_offset='0,100' sprite_progress_min_height='500'/>");
        TResourceManager::GetInstance()->ReloadConfig();
        TMiniGameGlass glass(0);
        glass.SetProgress(0.001f);
        seen.push_back(describe(glass, "least 500"));
    });
    EXPECT_EQ(0, Run(probe));
    const std::vector<std::string> expected = {
        "images minigame/objects/juice_progress03 minigame/objects/fruit03",
        "0: shown 00 rows 44-96 of 56 wide at -28,-8 surface 0,-8",
        "-1: shown 00 rows 44-96 of 56 wide at -28,-8 surface 0,-8",
        "0.001: shown 11 rows 88-96 of 56 wide at -28,36 surface 0,36",
        "0.5: shown 11 rows 44-96 of 56 wide at -28,-8 surface 0,-8",
        "1: shown 11 rows 0-96 of 56 wide at -28,-52 surface 0,-52",
        "2: shown 11 rows 0-96 of 56 wide at -28,-52 surface 0,-52",
        "nan: shown 00 rows 44-96 of 56 wide at -28,-8 surface 0,-8",
        "least 500: shown 11 rows 0-96 of 56 wide at 0,4 surface 0,-96",
    };
    EXPECT_EQ(expected, seen);
}

// On OpenGL, in the running game: the glasses of the five kinds (columns) at the fills 0, 0.5
// and 1 (rows), as the sprite registry draws them over the black screen; the sparkles, which
// are random, are hidden.
TEST_F(MiniGamePlayTest, GlassesOfTheFiveKindsAtThreeFillsAsDrawn) {
    Probe probe;
    probe.realDisplay = true;
    StartOnTestClock(probe);
    AddStartPanel(probe);
    std::vector<std::unique_ptr<TMiniGameGlass>> glasses;
    Do(probe, [&glasses] {
        // The HUD's own glass and its panel would cover the top right glass.
        if (TMiniGameStatusPanel* status = MiniGame()->GetHud()->GetStatusPanel()) {
            status->GetStatusImage()->SetVisible(false);
            status->GetGlass()->SetPosition(OC50::TVec2(-500.0f, -500.0f));
        }
        const float fills[] = {0.0f, 0.5f, 1.0f};
        for (int row = 0; row < 3; ++row)
            for (int kind = 0; kind < 5; ++kind) {
                auto glass = std::make_unique<TMiniGameGlass>(kind);
                glass->GetSparkle()->SetVisible(false);
                glass->SetPosition(OC50::TVec2(float(130 + 190 * kind), float(140 + 240 * row)));
                glass->SetProgress(fills[row]);
                glasses.push_back(std::move(glass));
            }
    });
    FrameCapture capture;
    qztest::Image frame;
    AddFrameCapture(probe, capture, frame);
    Do(probe, [&glasses] { glasses.clear(); });
    EXPECT_EQ(0, Run(probe));
    EXPECT_TRUE(qztest::MatchesReference(frame, QZ_GOLDEN_DIR, "minigame_glasses"));
}

} // namespace mgplaytest

namespace mgbadtest {

using namespace mgtest;
using mgplaytest::Holder;

class MiniGameBadFilesTest : public MiniGameRun {};

// Files a level must survive: emitters without "root" (every point (0, 0), the focus on the
// start), fruits without gravity whose margins are no numbers (they would hang for good: each is
// finished after 30 s), "speed_off_range" "9,-9", a glass of -3 goal points, effect parameters
// without elements. The level still ends once its time is cut, within the fruits' 30 s.
TEST_F(MiniGameBadFilesTest, ALevelOfBadFilesEndsWithinTheFruitsLongestFlight) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "config/minigame/emitters.xml", "<emitters><left><p position='abc'/></left></emitters>");
    WriteOwnAsset(assets, "config/minigame/object.xml",
                  "<object bbox='-24,-24;24,-24;24,24;-24,24' gravity='0' margin_left='nan' margin_right='nan' "
                  "margin_bottom='nan' scale='nan' speed_off_range='9,-9'/>");
    WriteOwnAsset(assets, "config/minigame/fx_params.xml", "<effects/>");
    WriteOwnAsset(assets, "minigame/levels.xml",
                  "<levels><level01 level_time='1' speed_range='nan,300' total_number_range='3,3' "
                  "goal_number_range='1,1' goal_type='0' goal_points='-3'/></levels>");
    Probe probe;
    StartOnTestClock(probe);
    Do(probe, [] { SwitchTutorialsOff(); });
    AddMiniGame(probe, 1);
    Add(probe, [] { return MiniGame()->GetState() == TMiniGame::kStartPanel; });
    auto frames = std::make_shared<int>(0);
    std::vector<std::string> seen;
    Do(probe, [] {
        Send("gameplay");
        // Goal fruits clicked where they hang: each fills a glass of -3.
        SendClick(0, 0);
    });
    Add(probe, [&seen, frames] {
        ++*frames;
        if (*frames == 5) {
            seen.push_back("fruits " + std::to_string(Holder().GetObjects().size()));
            SendClick(0, 0);
        }
        return MiniGame()->GetState() == TMiniGame::kFinishPanel;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"fruits 3"}), seen);
    // 1 s of time, then the fruits' 30 s at most.
    EXPECT_LT(*frames, int(31.5 / 0.016));
    EXPECT_FALSE(LogProblemsNaming(Log(), {"without leaving the screen"}).empty());
}

} // namespace mgbadtest
