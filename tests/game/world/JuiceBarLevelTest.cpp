// Level 4's juice bar through the game's own start-up and frame path, with a second blender and a
// second juice place bought: the icon shows both trees' fruits, the waiter's fruits from the
// trees go into the first idle blenders one an arrival, the lid plays, the blender blends with
// its bar filling, the juices land on place 0 and move along, the lid lifts under the pointer; a
// click on a place holds the next juice back until the waiter has fetched hers, and she serves
// the guest who ordered it. A second run draws the bar with two juices and a blender mid-blend on
// OpenGL and compares it with a reviewed image, as another draws her at work beside the places
// (the juices in sight, her tray cloud on her side away from the bar); a third one plays a
// place's "fx_item" and one-frame lids from the test's own files.
#include "core/render/TTexture.h"
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/ClockedLevelRun.h"
#include "game/world/stations/TBlender.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTree.h"
#include "game/world/characters/TWaiter.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace juicebarleveltest {

using namespace qzgametest;

// Where the sample puts the bar with two places: the engine and its places (the trees, the
// ice-cream stand and the first table are clicked where they stand).
constexpr int kEngineX = 684, kEngineY = 630;
constexpr int kPlace0X = 664, kPlace1X = 704, kPlaceY = 690;

class JuiceBarLevelTest : public ClockedLevelRun {
protected:
    static TBlenderEngine& Engine() { return *Stations().GetBlenderEngine(); }
    static TTree* Tree(int32_t kind) { return Find<TTree>(kind); }
    static TSpriteSystemElement* Look(TStation& station, const char* name) {
        return station.GetGraphics()->FindElement(OC50::TString(name));
    }
    static std::string Places() {
        std::string text;
        for (int32_t j = 0; j < Engine().GetPlaceCount(); ++j) {
            const TItemTray& place = *Engine().GetPlace(j);
            text += (j ? " " : "") + (place.GetItem() ? std::to_string(place.GetItem()->GetType()) : std::string("-")) +
                    (place.IsReserved() ? "r" : "");
        }
        return text;
    }
    static std::string Blenders() {
        std::string text;
        for (int32_t i = 0; i < Engine().GetBlenderCount(); ++i) {
            const TBlender& blender = *Engine().GetBlender(i);
            text += (i ? " " : "") + std::to_string(blender.GetState());
            if (blender.GetState() == TBlender::kBlendingFirst || blender.GetState() == TBlender::kBlendingSecond)
                text += blender.GetTimeLeft() == 0.0f ? ":ready" : ":blending";
        }
        return text;
    }
    // Level 4 with the store's second blender and second juice place bought, its play started on
    // the test's clock, the pointer over nothing.
    static void StartLevelFour(Probe& probe) {
        StartClockedLevel(probe, 4, [] {
            TStoreState bought;
            bought.blenders_amount = 2;
            bought.juice_places_amount = 2;
            SetStoreState(bought, 4);
        });
    }
    // The log's "Warning: " and "not found" lines that name a part of the juice bar.
    std::vector<std::string> JuiceBarLogLines() const {
        std::vector<std::string> lines;
        std::istringstream log(Log());
        for (std::string line; std::getline(log, line);)
            if ((line.find("Warning: ") != std::string::npos || line.find("not found") != std::string::npos) &&
                (line.find("lender") != std::string::npos || line.find("juice") != std::string::npos ||
                 line.find("TItemTray") != std::string::npos || line.find("kind 1") != std::string::npos))
                lines.push_back(line);
        return lines;
    }
};

TEST_F(JuiceBarLevelTest, FruitsFromTheTreesBecomeJuicesOnThePlacesAndTheWaiterServesTheOrderedOne) {
    Probe probe;
    std::vector<std::string> seen;
    std::vector<std::string> sounds;
    TSoundPlayer::SetPlayObserver([&sounds](const OC50::TString& name) {
        const std::string text(name.CStr());
        if (text.find("fruit_blender") != std::string::npos)
            sounds.push_back(text.substr(text.rfind('/') + 1));
    });
    StartLevelFour(probe);
    probe.steps.push_back([&seen] {
        std::string icons;
        for (const char* name : {"icon_lvl1", "icon_lvl2"})
            icons += std::string(" ") + name +
                     (Engine().GetIcons()->FindElement(OC50::TString(name))->GetSprite()->IsVisible() ? " shown" : " hidden");
        seen.push_back(std::to_string(Engine().GetBlenderCount()) + " blenders, " +
                       std::to_string(Engine().GetPlaceCount()) + " places;" + icons);
        return true;
    });
    // Over the engine an empty blender's lid lifts a frame; away it closes.
    AddInput(probe, [] { SendMouseMove(kEngineX, kEngineY); });
    probe.steps.push_back([&seen] {
        seen.push_back("hovered: lids " + std::to_string(Look(*Engine().GetBlender(0), "blender_open_red")->GetFrame()) +
                       " " + std::to_string(Look(*Engine().GetBlender(1), "blender_open_red")->GetFrame()) +
                       (Stations().GetHoveredStation() == &Engine() ? ", engine hovered" : ""));
        Now() += 16;
        SendMouseMove(10, 10);
        return true;
    });
    probe.steps.push_back([&seen] {
        seen.push_back("away: lid " + std::to_string(Look(*Engine().GetBlender(0), "blender_open_red")->GetFrame()));
        return true;
    });
    // The first guest's order; then a fruit of each tree.
    AddUntil(probe, [] {
        TCustomer* guest = Characters().GetTableCustomer(0);
        return guest && guest->GetState() == TCustomer::kMenuWait;
    });
    AddClick(probe, 260, 392);
    AddUntil(probe, [] { return Characters().GetTableCustomer(0)->GetRequest() == TItem::kJuice1; });
    AddUntil(probe, [] { return Tree(kTree01)->CanGiveItem(TItem::kFruit1) && Tree(kTree02)->CanGiveItem(TItem::kFruit2); });
    AddClick(probe, 90, 360);
    AddClick(probe, 90, 555);
    AddUntil(probe, [] { return Waiter().HasItem(TItem::kFruit1) && Waiter().HasItem(TItem::kFruit2) && Waiter().IsIdle(); });
    // Two clicks on the engine: one fruit each arrival, the ordered juice's first.
    AddClick(probe, kEngineX, kEngineY);
    AddClick(probe, kEngineX, kEngineY);
    AddUntil(probe, [&seen] {
        if (Engine().GetBlender(0)->GetState() != TBlender::kFilled)
            return false;
        seen.push_back("first arrival: blenders " + Blenders() +
                       (Look(*Engine().GetBlender(0), "blender_open_red")->IsAnimating(-1) ? ", red lid playing" : "") +
                       (Waiter().HasItem(TItem::kFruit2) ? ", fruit 2 kept" : ""));
        return true;
    });
    AddUntil(probe, [&seen] {
        if (Engine().GetBlender(1)->GetState() != TBlender::kFilled)
            return false;
        seen.push_back("second arrival: blenders " + Blenders() + ", tray " + std::to_string(Waiter().GetTrayCount()));
        return true;
    });
    // Half way through the first blend the bar is half full.
    AddUntil(probe, [&seen] {
        TBlender& blender = *Engine().GetBlender(0);
        if (blender.GetState() != TBlender::kBlendingFirst || blender.GetTimeLeft() > blender.GetBlendTime() / 2)
            return false;
        // The fill is drawn under the bar's back.
        const OC50::TSpritePtr bar = qzgametest::DrawnChildOf<OC50::TSprite>(blender.GetProgressBack());
        const auto& fill = bar->GetDrawSpec().sourceRect;
        const int width = int(bar->GetTexture() ? bar->GetTexture()->GetWidth() : 0);
        seen.push_back(std::string("mid-blend: bar ") + (blender.GetProgressBack()->IsVisible() ? "shown" : "hidden") +
                       ", filled " + std::to_string(std::lround(10.0 * fill.GetWidth() / std::max(width, 1))) + "/10" +
                       (Look(blender, "blender_work_red")->IsAnimating(-1) ? ", red blending" : ""));
        return true;
    });
    AddUntil(probe, [&seen] {
        if (!Engine().GetPlace(0)->GetItem())
            return false;
        seen.push_back("first juice: places " + Places() + ", blenders " + Blenders());
        return true;
    });
    AddUntil(probe, [&seen] {
        if (!Engine().GetPlace(1)->GetItem())
            return false;
        seen.push_back("second juice: places " + Places() + ", blenders " + Blenders());
        return true;
    });
    // A third fruit; the waiter sent to the ice-cream stand, a walk longer than the blend, and then
    // to place 1: the juice waits for her.
    AddUntil(probe, [] { return Tree(kTree01)->CanGiveItem(TItem::kFruit1); });
    AddClick(probe, 90, 360);
    AddUntil(probe, [] { return Waiter().HasItem(TItem::kFruit1) && Waiter().IsIdle(); });
    AddClick(probe, kEngineX, kEngineY);
    AddUntil(probe, [] { return Engine().GetBlender(0)->GetState() == TBlender::kFilled; });
    AddClick(probe, 202, 640);
    AddClick(probe, kPlace1X, kPlaceY);
    AddUntil(probe, [&seen] {
        if (Engine().GetBlender(0)->GetTimeLeft() != 0.0f || Engine().GetBlender(0)->GetState() != TBlender::kBlendingFirst)
            return false;
        seen.push_back("ready while place 1 is reserved: places " + Places() + ", blenders " + Blenders());
        return true;
    });
    AddUntil(probe, [&seen] {
        if (Engine().GetPlace(1)->IsReserved())
            return false;
        seen.push_back("fetched: places " + Places() + ", blenders " + Blenders() + ", carries juice 1 " +
                       (Waiter().HasItem(TItem::kJuice1) ? "yes" : "no"));
        return true;
    });
    // Served.
    AddClick(probe, 260, 392);
    AddUntil(probe, [&seen] {
        TCustomer* guest = Characters().GetTableCustomer(0);
        if (guest && guest->GetRequest() == TItem::kJuice1)
            return false;
        seen.push_back(std::string("served: carries juice 1 ") + (Waiter().HasItem(TItem::kJuice1) ? "yes" : "no"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"2 blenders, 2 places; icon_lvl1 hidden icon_lvl2 shown",
                                        "hovered: lids 1 1, engine hovered", "away: lid 0",
                                        "first arrival: blenders 1 0, red lid playing, fruit 2 kept",
                                        "second arrival: blenders 1 1, tray 0",
                                        "mid-blend: bar shown, filled 5/10, red blending",
                                        "first juice: places 128 -, blenders 0 3:blending",
                                        "second juice: places 256 128, blenders 0 0",
                                        "ready while place 1 is reserved: places 256 128r, blenders 2:ready 0",
                                        "fetched: places 128 256, blenders 0 0, carries juice 1 yes",
                                        "served: carries juice 1 no"}),
              seen);
    EXPECT_EQ((std::vector<std::string>{"fruit_blender_work.ogg", "fruit_blender_work.ogg", "fruit_blender_ready.ogg",
                                        "fruit_blender_ready.ogg", "fruit_blender_work.ogg", "fruit_blender_ready.ogg"}),
              sounds);
    EXPECT_EQ(std::vector<std::string>{}, JuiceBarLogLines());
}

TEST_F(JuiceBarLevelTest, TheBarWithTwoJuicesAndABlenderMidBlendIsDrawn) {
    Probe probe;
    probe.realDisplay = true;
    SeedSea(probe);
    FrameCapture capture;
    qztest::Image frame;
    StartLevelFour(probe);
    AddInput(probe, [] {
        Engine().PlaceJuice(TItem::kJuice1);
        Engine().PlaceJuice(TItem::kJuice2);
        Waiter().TakeItem(TItem::kFruit2);
        // As her arrival at the engine.
        Engine().StartTask();
    });
    AddUntil(probe, [] {
        const TBlender& blender = *Engine().GetBlender(0);
        return blender.GetState() == TBlender::kBlendingSecond && blender.GetTimeLeft() <= blender.GetBlendTime() / 2;
    });
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 590, 556, 160, 176), QZ_GOLDEN_DIR, "juice_bar_blending"));
}

TEST_F(JuiceBarLevelTest, TheWaiterAtWorkStandsBesideThePlacesWithHerCloudAwayFromThem) {
    Probe probe;
    probe.realDisplay = true;
    SeedSea(probe);
    FrameCapture capture;
    qztest::Image frame;
    StartLevelFour(probe);
    // Two juices on the places; two items she carries that the bar does not take.
    AddInput(probe, [] {
        Engine().PlaceJuice(TItem::kJuice1);
        Engine().PlaceJuice(TItem::kJuice2);
        Waiter().TakeItem(1);
        Waiter().TakeItem(2);
    });
    AddClick(probe, kEngineX, kEngineY);
    AddUntil(probe, [] { return Waiter().IsIdle(); });
    // The click's sparkles gone, before her next stand animation.
    int frames = 0;
    AddUntil(probe, [&frames] { return ++frames > 12; });
    std::string seen;
    probe.steps.push_back([&seen] {
        seen = std::string("cloud ") + (CloudDrawnLeft() ? "left" : "right") + ", places " + Places();
        return true;
    });
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("cloud left, places 256 128", seen);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 400, 500, 360, 268), QZ_GOLDEN_DIR, "juice_bar_waiter_at_work"));
}

// A staged file of the sample with one text replaced.
std::string StagedWith(const std::string& relative, const std::string& from, const std::string& to) {
    std::string text = qztest::ReadFile(std::string(QZ_STAGE_DIR) + "/assets/" + relative);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(JuiceBarLevelTest, APlacesEffectPlaysWhileAJuiceWaitsAndOneFrameLidsEndAtOnce) {
    const std::string assets = UseOwnAssets({});
    // The places play the red blending loop as their "fx_item"; blender 1's lids have one frame.
    WriteOwnAsset(assets, "config/world01/o_blenderengine.xml",
                  StagedWith("config/world01/o_blenderengine.xml", "hl_alpha=\"0.8\"/></graphics>",
                             "hl_alpha=\"0.8\"/><fx_item type=\"animated_sprite\" "
                             "texture=\"game/world01/blender_work_red\" frame=\"0\"/></graphics>"));
    WriteOwnAsset(assets, "game/world01/one_frame_lid.xml",
                  "<?xml version=\"1.0\" ?>\n<sequence name=\"one_frame_lid\" source=\"test\">\n"
                  "  <img name=\"blender_open_red.png\" w=\"90\" h=\"52\"/>\n"
                  "  <framelist><frame name=\"f1\" x=\"0\" y=\"0\" w=\"30\" h=\"52\" regx=\"15\" regy=\"26\"/></framelist>\n"
                  "  <timeline name=\"main\" frametime=\"100\"><keyframe frame=\"1\" name=\"start\"/></timeline>\n"
                  "</sequence>\n");
    std::string blender = StagedWith("config/world01/o_blender01.xml", "game/world01/blender_open_red",
                                     "game/world01/one_frame_lid");
    WriteOwnAsset(assets, "config/world01/o_blender01.xml", blender);
    Probe probe;
    std::vector<std::string> seen;
    StartLevelFour(probe);
    static int frames = 0;
    const auto fx = [] { return Engine().GetPlace(0)->GetGraphics()->FindElement(OC50::TString("fx_item")); };
    probe.steps.push_back([&seen, fx] {
        TItemTray& place = *Engine().GetPlace(0);
        place.SetItem(0);
        seen.push_back(std::string("empty, emptied: ") + (fx()->IsAnimating(-1) ? "playing" : "still"));
        place.SetItem(TItem::kJuice1);
        seen.push_back(std::string("a juice: ") + (fx()->IsAnimating(-1) ? "playing" : "still"));
        return true;
    });
    AddUntil(probe, [fx] { return fx()->GetFrame() >= 2; });
    probe.steps.push_back([&seen, fx] {
        Engine().GetPlace(0)->SetItem(TItem::kJuice2);
        seen.push_back(std::string("a second juice: ") + (fx()->IsAnimating(-1) ? "playing" : "still"));
        Engine().GetPlace(0)->SetItem(0);
        seen.push_back(std::string("emptied: ") + (fx()->IsAnimating(-1) ? "playing" : "still"));
        // A fruit of tree 1 into blender 1, as her arrival at the engine.
        Waiter().TakeItem(TItem::kFruit1);
        Engine().StartTask();
        frames = 0;
        return true;
    });
    AddUntil(probe, [&seen] {
        ++frames;
        if (Engine().GetBlender(0)->GetState() != TBlender::kBlendingFirst)
            return frames > 50;
        seen.push_back(std::string("one-frame lid: blending ") + (frames <= 2 ? "at once" : "late"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"empty, emptied: still", "a juice: playing", "a second juice: playing",
                                        "emptied: still", "one-frame lid: blending at once"}),
              seen);
}

} // namespace juicebarleveltest
