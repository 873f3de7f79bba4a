// Names a description lacks, played over the sample's own files through the game's start-up and
// frame path: the waiter's first stand without its "main" (her idle), the ice box's door without
// "open" and "close", and the menu gull's loop jumping to a keyframe name it lacks, misspelt at
// either end. Each is one line naming the file, the element and the names the description holds,
// written once however often the name is asked; nothing waits on it: the waiter goes on through
// her stands, the ice box cools the drink and hands it out, the level ends with its result panel,
// and the gull's loop goes on from its first keyframe.
#include "core/sprites/TAnimatedSprite.h"
#include "game/GameRun.h"
#include "game/app/TGame.h"
#include "game/core/data/game_tables.h"
#include "game/core/level/TTaskHolder.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/menu/TMainMenu.h"
#include "game/world/ClockedLevelRun.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/stations/TItemTray.h"
#include "core/windows/TWindowManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace timelinenamestest {

using namespace qzgametest;

// Where the sample puts them in level 5: plate 1, drink place 0, the ice box, the first table.
constexpr int kPlateX = 890, kPlateY = 640;
constexpr int kPlaceX = 880, kPlaceY = 690;
constexpr int kIceX = 788, kIceY = 640;
constexpr int kTableX = 260, kTableY = 392;
constexpr int32_t kDrink1 = 0x200, kIce = 0x80000;

// The staged file with each edit made once; fails when a text is not there.
std::string StagedWith(const std::string& relative, std::initializer_list<std::pair<const char*, const char*>> edits) {
    std::string text = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + relative);
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << relative << ": " << from;
        if (at != std::string::npos)
            text.replace(at, std::string(from).size(), to);
    }
    return text;
}

// The log's problem lines, each from its "Warning: " on (without the time before it).
std::vector<std::string> Warnings(const std::string& log) {
    std::vector<std::string> lines;
    for (const std::string& line : LogProblemsNaming(log, {""}))
        lines.push_back(line.find("Warning: ") == std::string::npos ? line : line.substr(line.find("Warning: ")));
    return lines;
}

class TimelineNamesTest : public ClockedLevelRun {
protected:
    static TIceSt& Ice() { return *Find<TIceSt>(kIceBox); }
    static TSpriteSystemElement* Look(TStation& station, const char* name) {
        return station.GetGraphics()->FindElement(OC50::TString(name));
    }
    // The level's clock run down to its last seconds, then its result panel.
    static void AddLevelEnd(Probe& probe) {
        probe.steps.push_back([] {
            TAppLevelSession::Get()->GetTaskHolder()->SetTimeLeft(3.0f);
            return true;
        });
        AddUntil(probe, [] { return LevelWindow() && LevelWindow()->GetState() == TGame::kFinishPanel; });
    }
};

// Level 1 without its tutorial, never clicked: the waiter stands. Her first stand's timeline is
// named as its rest runs out and she asks for its idle; she goes on to her next stand at once,
// and the level ends with its result panel.
TEST_F(TimelineNamesTest, TheWaitersIdleWithItsTimelineMisspeltIsNamedOnceAndHerStandsGoOn) {
    WriteOwnAsset(UseOwnAssets({}), "characters/mirra/stand01.xml",
                  StagedWith("characters/mirra/stand01.xml", {{"<timeline name=\"main\"", "<timeline name=\"mian\""}}));
    Probe probe;
    std::vector<std::string> seen;
    SeedSea(probe);
    StartClockedLevel(probe, 1);
    AddUntil(probe, [] { return Waiter().IsIdle() && Waiter().GetStandIndex() == 1; });
    // Her rest there over: the idle was asked, stopped at once, and she moves on.
    AddUntil(probe, [&seen] {
        if (Waiter().GetStandIndex() == 1)
            return Waiter().GetBody()->IsAnimating(0) ? (seen.push_back("stand01 playing"), true) : false;
        seen.push_back(std::string("moved on after stand01, ") + (Waiter().IsIdle() ? "standing" : "busy"));
        return true;
    });
    AddLevelEnd(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"moved on after stand01, standing"}), seen);
    EXPECT_EQ((std::vector<std::string>{
                  "Warning: characters/mirra/stand01.xml: sequence <sequence name=\"stand01\" source=\"artgen\">: "
                  "holds no <timeline name=\"main\"> for a sprite to play; its timelines are \"mian\"; the sprite "
                  "stays on the frame it shows"}),
              Warnings(Log()));
}

// Level 5's first guest orders drink 1 with ice: the plate clicked, the bar blends it, the waiter
// fetches it and takes it to the ice box, whose door names its "open" and its "close" once each
// (asked again as the box opens on the iced drink and closes after it); the door shows its frame,
// the box cools the drink, she carries it iced, and the level ends.
TEST_F(TimelineNamesTest, TheIceBoxDoorWithItsTimelinesMisspeltIsNamedOnceEachAndTheBoxCoolsTheDrink) {
    WriteOwnAsset(UseOwnAssets({}), "game/world01/icebox_door.xml",
                  StagedWith("game/world01/icebox_door.xml",
                             {{"<timeline name=\"open\"", "<timeline name=\"opne\""},
                              {"<timeline name=\"close\"", "<timeline name=\"colse\""}}));
    Probe probe;
    std::vector<std::string> seen;
    StartClockedLevel(probe, 5);
    AddUntil(probe, [] {
        TCustomer* guest = Characters().GetTableCustomer(0);
        return guest && guest->GetState() == TCustomer::kMenuWait;
    });
    AddClick(probe, kTableX, kTableY);
    AddUntil(probe, [] { return Characters().GetTableCustomer(0)->GetRequest() & kIce; });
    AddClick(probe, kPlateX, kPlateY);
    AddUntil(probe, [] { return Stations().GetBarCounter()->GetPlace(0)->GetItem() != nullptr; });
    AddClick(probe, kPlaceX, kPlaceY);
    AddUntil(probe, [] { return Waiter().HasItem(kDrink1) && Waiter().IsIdle(); });
    AddClick(probe, kIceX, kIceY);
    // The box takes the drink and cools it; its door never plays.
    bool doorPlayed = false;
    for (const int32_t state : {TIceSt::kWorking, TIceSt::kReady})
        AddUntil(probe, [&seen, &doorPlayed, state] {
            doorPlayed = doorPlayed || Look(Ice(), "station_open")->IsAnimating(-1);
            if (Ice().GetState() != state)
                return false;
            seen.push_back(state == TIceSt::kWorking ? "working on " + std::to_string(Ice().GetDrinkKind())
                                                     : "ready: " + std::to_string(Ice().GetProducedItemMask()));
            return true;
        });
    AddClick(probe, kIceX, kIceY);
    AddUntil(probe, [] { return Waiter().HasItem(kDrink1 | kIce); });
    AddUntil(probe, [&seen, &doorPlayed] {
        doorPlayed = doorPlayed || Look(Ice(), "station_open")->IsAnimating(-1);
        if (Ice().GetState() != TIceSt::kClosed)
            return false;
        seen.push_back("closed, iced drink carried");
        return true;
    });
    AddLevelEnd(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"working on " + std::to_string(kDrink1),
                                        "ready: " + std::to_string(kDrink1 | kIce), "closed, iced drink carried"}),
              seen);
    EXPECT_FALSE(doorPlayed);
    const std::string held = "; its timelines are \"colse\", \"main\", \"opne\"; the sprite stays on the frame it shows";
    const std::string file =
        "Warning: game/world01/icebox_door.xml: sequence <sequence name=\"icebox_door\" source=\"artgen\">: holds no ";
    EXPECT_EQ((std::vector<std::string>{file + "<timeline name=\"open\"> for a sprite to play" + held,
                                        file + "<timeline name=\"close\"> for a sprite to play" + held}),
              Warnings(Log()));
}

TMainMenu* Menu() {
    OC50::TWindowManager* manager = OC50::TWindowManager::Instance();
    OC50::TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? dynamic_cast<TMainMenu*>(root->FindChild("mainmenu", -1)) : nullptr;
}

// The menu's first gull's bird.
TSpriteSystemElement* Gull() {
    TSeagullHolder* gulls = Menu() ? Menu()->GetSeagulls() : nullptr;
    if (!gulls || gulls->GetObjects().empty())
        return nullptr;
    return gulls->GetObjects().front()->GetGraphics()->FindElement(OC50::TString("bird"));
}

struct JumpRow {
    const char* what;
    std::pair<const char*, const char*> edit;
    const char* line;
};

void PrintTo(const JumpRow& row, std::ostream* out) { *out << row.what; }

class GullJumpTest : public GameRun, public testing::WithParamInterface<JumpRow> {};

// The menu shown with its gull's jump target misspelt: one line at the description's read, and
// the loop, jumping to its first keyframe, goes on showing both frames of the flap.
TEST_P(GullJumpTest, AJumpTargetTheTimelineLacksIsNamedOnceAndTheLoopGoesOnFromItsStart) {
    const JumpRow& row = GetParam();
    WriteOwnAsset(UseOwnAssets({}), "mainmenu/seagull.xml", StagedWith("mainmenu/seagull.xml", {row.edit}));
    Probe probe;
    std::vector<int> frames;
    bool playing = true;
    AddTestClock(probe);
    probe.steps.push_back([] { return Gull() != nullptr && Menu()->FindChild("quit", -1) != nullptr; });
    // Twelve passes of two 100 ms frames at 16 ms a frame, the first ones let go by.
    for (int i = 0; i < 150; ++i)
        AddStep(probe, [&frames, &playing, i] {
            if (i >= 30)
                frames.push_back(Gull()->GetFrame());
            playing = playing && Gull()->IsAnimating(0);
        });
    EXPECT_EQ(0, Run(probe));
    // The flap goes on: frame 1 after frame 0 and back, every 100 ms.
    int flaps = 0;
    for (size_t i = 1; i < frames.size(); ++i)
        flaps += frames[i] != frames[i - 1];
    EXPECT_EQ((std::set<int>{0, 1}), std::set<int>(frames.begin(), frames.end()));
    EXPECT_GE(flaps, 15);
    EXPECT_TRUE(playing);
    EXPECT_EQ(std::vector<std::string>{row.line}, Warnings(Log()));
    // Nor does the loop come to any fault of its own as it plays ("Animation failure: ...").
    EXPECT_EQ(std::string::npos, Log().find(": Animation ")) << Log();
}

const JumpRow kJumpRows[] = {
    {"MisspeltJump", {"jumpto=\"start\"", "jumpto=\"strat\""},
     "Warning: mainmenu/seagull.xml: sequence/timeline/keyframe[3] <keyframe jumpto=\"strat\"/>: Frame name not "
     "found: strat; timeline \"main\" names its keyframes \"start\"; the jump goes to its first keyframe"},
    {"MisspeltKeyframe", {"name=\"start\"", "name=\"strt\""},
     "Warning: mainmenu/seagull.xml: sequence/timeline/keyframe[3] <keyframe jumpto=\"start\"/>: Frame name not "
     "found: start; timeline \"main\" names its keyframes \"strt\"; the jump goes to its first keyframe"},
};

INSTANTIATE_TEST_SUITE_P(Gull, GullJumpTest, testing::ValuesIn(kJumpRows),
                         [](const testing::TestParamInfo<JumpRow>& row) { return std::string(row.param.what); });

}  // namespace timelinenamestest
