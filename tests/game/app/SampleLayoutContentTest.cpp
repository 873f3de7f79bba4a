// The sample's levels laid out as a player sees them: each level of the table starts through the
// game's own start-up and runs on the test's clock until every table's guest and every monkey
// line's monkey has come; its stations, bar, characters where they stand, clouds and HUD are
// measured from the running objects (LevelLayout) and must keep the layout's rules: no target
// smaller than 32 by 32 pixels, no two targets sharing pixels, every guest and waiting monkey
// taking a click where it shows, nothing the player needs under the HUD, no cloud over anything but
// its own guest, nobody standing on anybody else or behind a station (but the waiter behind the one
// she works), the waiter and the station she works covering no more than half of each other, the
// place where an item she fetches appears kept in sight at the point she fetches it from (the juice
// and drink places with their items, the part of a stand that opens on its item), the waiter's
// full tray (its cloud, the puffs of its tail and its items, on each side she holds it) at every
// point she works from clear of every such place, every drink plate, every station's working part
// (a blender's jug, the cooler's bottle, an ice box's door) and the HUD, with the tail ending by her
// head, each guest's
// cloud showing one number badge, the task, goal and expert banners clear of every cloud and mood
// (a paying guest's cloud and mood stay in sight), no
// station covering another, and no tutorial bubble of the level's hint file over a guest, a
// monkey, a cloud, a mood, a station, the HUD, a walk point or the waiter where she works and on
// her walks between (a bubble over a cloud or a mood hides an order, or a mood falling unseen; one
// over her hides what the player should watch her do). A level runs as the player first meets it
// and, from the second level of its world on, with everything of its world bought.
#include "core/engine/TMainLoop.h"
#include "core/engine/engine_main.h"
#include "game/GameRun.h"
#include "game/LevelLayout.h"
#include "game/world/ClockedLevelRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

struct LayoutCase {
    int level;
    // Every word of the world's "max_store_state" bought before the level.
    bool everythingBought;
};

std::string CaseName(const testing::TestParamInfo<LayoutCase>& info) {
    return "Level" + std::to_string(info.param.level) + (info.param.everythingBought ? "EverythingBought" : "AsMet");
}

class SampleLayoutContentTest : public ClockedLevelRun, public testing::WithParamInterface<LayoutCase> {
protected:
    // Nothing is looked at: on the null device, frames unpaced, a minute of play runs in moments.
    void SetUp() override {
        ClockedLevelRun::SetUp();
        OC50::SetDisplayBackend("null");
        OC50::TMainLoop::SetPacingHooks(std::chrono::steady_clock::now, [](std::chrono::steady_clock::duration) {});
    }
    void TearDown() override {
        OC50::TMainLoop::SetPacingHooks(nullptr, nullptr);
        OC50::SetDisplayBackend("gl");
        ClockedLevelRun::TearDown();
    }
};

TEST_P(SampleLayoutContentTest, NothingHidesAnotherThingNorLiesUnderTheHudAndEveryTargetIsLargeEnough) {
    const LayoutCase c = GetParam();
    Probe probe;
    LevelLayout layout;
    std::vector<qztest::LayoutBox> hints;
    StartClockedLevel(probe, c.level, c.everythingBought ? BuyEverything : std::function<void()>());
    AddStep(probe, [&layout, &hints] {
        layout = MeasureLevel();
        hints = MeasureHintBubbles();
    });
    AddUntil(probe, [&layout] {
        AddGuestsAndMonkeys(layout);
        return SeenEveryGuestAndMonkey(layout);
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_FALSE(layout.targets.empty());
    EXPECT_FALSE(layout.hud.empty());
    EXPECT_EQ(std::vector<std::string>{}, CheckLevelLayout(layout));
    EXPECT_EQ(layout.moods.size(), layout.tablesSeen.size());
    if (c.level <= 2) {
        EXPECT_FALSE(hints.empty()) << "level " << c.level << " has a tutorial";
    }
    EXPECT_EQ(std::vector<std::string>{}, CheckHintBubbles(layout, hints));
}

INSTANTIATE_TEST_SUITE_P(World1, SampleLayoutContentTest,
                         testing::Values(LayoutCase{1, false}, LayoutCase{2, false}, LayoutCase{2, true},
                                         LayoutCase{3, false}, LayoutCase{4, false}, LayoutCase{5, false},
                                         LayoutCase{6, false}, LayoutCase{6, true}),
                         CaseName);
// The later worlds share world 1's layout with their own art.
INSTANTIATE_TEST_SUITE_P(Worlds2And3, SampleLayoutContentTest,
                         testing::Values(LayoutCase{21, false}, LayoutCase{22, true}, LayoutCase{41, false},
                                         LayoutCase{42, true}, LayoutCase{60, false}, LayoutCase{60, true}),
                         CaseName);

} // namespace
