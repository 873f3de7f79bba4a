// The bar, the ice box and the fireworks through the game's own start-up and frame path, on the
// sample's levels 5 and 6. Level 5: the first guest orders drink 1 with ice and pipe 1; plate 1
// lifts under the pointer and, clicked, joins the bar's queue; the bar blender blends while the
// bartender shows it, the drink lands on place 0 and the bartender gives its ready gesture and
// stands again; the waiter fetches it, ices it (the door, the gauge, the iced drink out), adds the
// pipe and serves the guest. Level 6: the stars' bonus charges the fireworks; ready, they sound
// once, sparkle and pulse, hold steady under the pointer, the waiter lights them, they go off
// (the bonus spent, "use_salute" counted) and the guests' sprays stop "time_active" later. With
// the sample's animations the bartender's blend restarts only for another drink, and a drink
// cuts its ready gesture short. Runs on OpenGL draw the bar with the bartender blending and a
// drink on its place, the waiter at work beside the drink places (her tray cloud off the
// plates), at the second ice box and at the cooler with her tray full (its cloud off every
// place and plate), and the ready fireworks, and compare them with reviewed images.
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TTexture.h"
#include "core/sprites/TAnimatedSprite.h"
#include "game/world/GuestSprites.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/core/player/player_progress.h"
#include "game/effects/fx/TEffectHolder.h"
#include "game/effects/fx/TFXFireworks.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/ClockedLevelRun.h"
#include "game/world/stations/TBarBlender.h"
#include "game/world/stations/TBlenderEngine.h"
#include "game/world/stations/TBarCounter.h"
#include "game/world/characters/TBartender.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/characters/TCustomer.h"
#include "game/world/stations/TDrinkPlate.h"
#include "game/world/stations/TIceSt.h"
#include "game/world/items/TItem.h"
#include "game/world/stations/TItemTray.h"
#include "game/world/stations/TSalute.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/characters/TWaiter.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace barleveltest {

using namespace qzgametest;

// Where the sample puts them: plate 1, drink place 0, the ice box, pipe tray 1, the first
// table, the fireworks.
constexpr int kPlateX = 890, kPlateY = 640;
// Screen points, like the other pairs here, handed to SendClick or AddClick as they stand. The
// fetching test reads place 0's position from the counter instead and so does not depend on this
// pair.
constexpr int kPlaceX = 880, kPlaceY = 690;
constexpr int kIceX = 788, kIceY = 640;
constexpr int kPipeX = 428, kPipeY = 652;
constexpr int kTableX = 260, kTableY = 392;
constexpr int kSaluteX = 199, kSaluteY = 318;
// Each kind is a single bit, so a drink with additions is the sum of its parts. The expected texts
// print them in decimal: the drink is 512, with ice 512 + 524288 = 524800, and with the pipe as
// well 524800 + 131072 = 655872.
constexpr int32_t kDrink1 = 0x200, kIce = 0x80000, kPipe1 = 0x20000;

// The helpers are static so that the step lambdas can call them without capturing the test. They
// look their object up again at each call and most dereference it unchecked, so they belong inside
// steps, which run once the level exists, and not in the test body before Run.
class BarLevelTest : public ClockedLevelRun {
protected:
    static TTaskHolder& Tasks() { return *TAppLevelSession::Get()->GetTaskHolder(); }
    static TBartender& Bartender() { return *Characters().GetBartender(); }
    static TBarCounter& Counter() { return *Stations().GetBarCounter(); }
    static TBarBlender& Blender() { return *Counter().GetBarBlender(); }
    static TIceSt& Ice() { return *Find<TIceSt>(kIceBox); }
    static TSalute& Salute() { return *Find<TSalute>(kSalute); }
    static TDrinkPlate& Plate() { return *Find<TDrinkPlate>(kDrinkPlate01); }
    // Callers use the result without a null check, so the name must be one that the station's
    // graphics hold.
    static TSpriteSystemElement* Look(TStation& station, const char* name) {
        return station.GetGraphics()->FindElement(OC50::TString(name));
    }
    // May be null while nobody sits at the first table, so steps that can run before the guest
    // arrives or after it leaves test the pointer first.
    static TCustomer* Guest() { return Characters().GetTableCustomer(0); }
    // Appends the bare file name of each played sound whose name contains one of the words, in
    // playing order. The observer keeps a reference to the list, which must therefore outlive the
    // playing, but its own copy of the words, since an initializer list's array ends with the
    // call. A name that matched two words would be entered twice, so the words of one call should
    // not overlap.
    static void RecordSounds(std::vector<std::string>& sounds, std::initializer_list<const char*> words) {
        std::vector<std::string> wanted(words.begin(), words.end());
        // A path ending in "/bar_blender_work.ogg" matches "bar_blender" and is stored as
        // "bar_blender_work.ogg". A name without a slash is stored whole, because npos + 1 wraps
        // to 0.
        TSoundPlayer::SetPlayObserver([&sounds, wanted](const OC50::TString& name) {
            const std::string text(name.CStr());
            for (const std::string& word : wanted)
                if (text.find(word) != std::string::npos)
                    sounds.push_back(text.substr(text.rfind('/') + 1));
        });
    }
    // The log lines that concern the bar's classes and resources; the tests that play a whole
    // course expect none. A new class or resource name has to join this list before its problems
    // can fail them.
    std::vector<std::string> BarLogLines() const {
        return LogProblemsNaming(Log(), {"TBar", "TIceSt", "TSalute", "TDrinkPlate", "TItemTray", "bartender",
                                         "ice_st", "salute", "drink", "bar_", "icebox"});
    }
};

// Each step notes what it saw in one list, and the whole list is compared after the run, so the
// order of events is checked along with their values. The steps capture locals by reference, which
// holds because they run inside Run, before the test body ends.
TEST_F(BarLevelTest, LevelFiveADrinkFromThePlateIsBlendedIcedPipedAndServed) {
    Probe probe;
    std::vector<std::string> seen;
    std::vector<std::string> sounds;
    RecordSounds(sounds, {"bar_blender", "fridge"});
    StartClockedLevel(probe, 5);
    probe.steps.push_back([&seen] {
        // Read in the first step, before any input, to fix the starting point: one drink place and
        // a bartender whose action is 0.
        seen.push_back("places " + std::to_string(Counter().GetPlaceCount()) + ", bartender " +
                       Bartender().GetFolder().CStr() + " " + std::to_string(Bartender().GetAction()));
        return true;
    });
    // The first guest's order.
    AddUntil(probe, [] { return Guest() && Guest()->GetState() == TCustomer::kMenuWait; });
    // Clicked only once the guest waits with the menu, as this is the click that takes the order.
    AddClick(probe, kTableX, kTableY);
    AddUntil(probe, [&seen] {
        // Waits for the exact combination, not merely for some order: the clicks below fetch just
        // these three parts, so another order could not be served by them.
        if (Guest()->GetRequest() != (kDrink1 | kIce | kPipe1))
            return false;
        seen.push_back("ordered " + std::to_string(Guest()->GetRequest()));
        return true;
    });
    // Plate 1 lifts a frame under the pointer and drops back as it leaves.
    AddInput(probe, [] { SendMouseMove(kPlateX, kPlateY); });
    probe.steps.push_back([&seen] {
        seen.push_back("plate hovered: frame " +
                       std::to_string(Look(Plate(), "plate")->GetFrame()) +
                       (Stations().GetHoveredStation() == &Plate() ? ", hovered" : ""));
        // This step moves the clock on by 16 ms itself before it sends the pointer away, so the
        // next step reads the plate on a later frame.
        Now() += 16;
        SendMouseMove(10, 10);
        return true;
    });
    probe.steps.push_back([&seen] {
        seen.push_back("plate left: frame " + std::to_string(Look(Plate(), "plate")->GetFrame()));
        return true;
    });
    AddClick(probe, kPlateX, kPlateY);
    AddUntil(probe, [&seen] {
        // The plate's order does not reach the blender at once, so the step polls until the
        // blender has taken it.
        if (!Blender().IsBusy())
            return false;
        // The bartender's action is the drink's number plus one, so drink 1 shows as 2. The plate
        // still counts its task here; the count falls to 0 only by the time the drink is on its
        // place.
        seen.push_back("blending: drink " + std::to_string(Blender().GetState()) + ", plate tasks " +
                       std::to_string(Plate().GetTaskCount()) + ", bartender " +
                       std::to_string(Bartender().GetAction()) +
                       (Bartender().GetBody()->IsAnimating(0) ? " playing" : " still") +
                       (Look(Blender(), "blender")->IsAnimating(-1) ? ", blender playing" : ""));
        return true;
    });
    AddUntil(probe, [&seen] {
        TItemTray& place = *Counter().GetPlace(0);
        if (!place.GetItem())
            return false;
        // Read on the first frame that finds an item: the kind must be the plain drink, 512, and
        // the bartender must already have gone from blending (2) to the ready gesture (1).
        seen.push_back("on place 0: " + std::to_string(place.GetItem()->GetType()) + ", plate tasks " +
                       std::to_string(Plate().GetTaskCount()) + ", bartender " +
                       std::to_string(Bartender().GetAction()));
        return true;
    });
    AddUntil(probe, [&seen] {
        // The ready gesture has to end by itself, with no further order to push the bartender on.
        if (Bartender().GetAction() != TBartender::kStanding)
            return false;
        seen.push_back("the bartender stands again");
        return true;
    });
    // Fetched, then into the ice box.
    AddClick(probe, kPlaceX, kPlaceY);
    // Having the drink is not enough: the next click waits until she is idle too, so that it does
    // not meet her in the middle of the fetch.
    AddUntil(probe, [] { return Waiter().HasItem(kDrink1) && Waiter().IsIdle(); });
    AddClick(probe, kIceX, kIceY);
    AddUntil(probe, [&seen] {
        // The states are polled once a frame, so opening has to last at least one frame to be
        // seen. If the box skipped it, this wait would never end well.
        if (Ice().GetState() != TIceSt::kOpening)
            return false;
        // The drink has left her tray by the time the door opens; from here on the box holds it
        // and knows it by its kind, 512.
        seen.push_back(std::string("door opens: drink ") + std::to_string(Ice().GetDrinkKind()) +
                       (Waiter().HasItem(kDrink1) ? ", still carried" : ", off the tray") +
                       (Look(Ice(), "station_open")->IsAnimating(-1) ? ", door playing" : ""));
        return true;
    });
    AddUntil(probe, [&seen] {
        if (Ice().GetState() != TIceSt::kWorking)
            return false;
        // The small item is already the iced drink, 512 + 524288 = 524800, while the work is still
        // going on. A missing item is written as 0, so it fails the comparison and does not crash.
        seen.push_back(std::string("working: gauge ") +
                       (Look(Ice(), "progress")->GetSprite()->IsVisible() ? "shown" : "hidden") + ", small " +
                       std::to_string(Ice().GetSmallItem() ? Ice().GetSmallItem()->GetType() : 0));
        return true;
    });
    // "time_work" 4 and a gauge of 13 frames: frame 6 half way.
    AddUntil(probe, [&seen] {
        // The timer counts down. A gauge that moves evenly over 4 s shows frame 6 of 13 while
        // about 2.15 to 1.85 s are left. With frames of a tenth of a second, the first reading at
        // or under 1.95 falls inside that span, clear of both ends.
        if (Ice().GetTimer() > 1.95f)
            return false;
        seen.push_back("half way: gauge frame " + std::to_string(Look(Ice(), "progress")->GetFrame()) + " of " +
                       std::to_string(Look(Ice(), "progress")->GetFrameCount()));
        return true;
    });
    AddUntil(probe, [&seen] {
        if (Ice().GetState() != TIceSt::kReady)
            return false;
        // The finished item must be visible as well as correct: the mask alone would not show that
        // the player can see it.
        seen.push_back("ready: " + std::to_string(Ice().GetProducedItemMask()) +
                       (Ice().GetFinishedItem()->GetSprite()->IsVisible() ? " shown" : " hidden"));
        return true;
    });
    // The same point as before, but the box is ready now, so this click takes the iced drink out
    // where the first one put the plain drink in.
    AddClick(probe, kIceX, kIceY);
    AddUntil(probe, [&seen] {
        // Asks for the combined kind, so a plain drink on her tray would not end the wait.
        if (!Waiter().HasItem(kDrink1 | kIce))
            return false;
        seen.push_back("iced drink carried");
        return true;
    });
    AddUntil(probe, [] { return Waiter().IsIdle(); });
    AddClick(probe, kPipeX, kPipeY);
    AddUntil(probe, [&seen] {
        if (!Waiter().HasItem(kDrink1 | kIce | kPipe1))
            return false;
        // The door's closing is read only here, after the walk to the pipe tray, which leaves it
        // time to shut.
        seen.push_back(std::string("piped; the ice box ") + (Ice().GetState() == TIceSt::kClosed ? "closed" : "open"));
        return true;
    });
    AddUntil(probe, [] { return Waiter().IsIdle(); });
    AddClick(probe, kTableX, kTableY);
    AddUntil(probe, [&seen] {
        // Ends when the guest's request changes or when the guest is gone. Either can follow
        // serving, so neither is required by itself; the note below then checks that the drink has
        // left her tray.
        if (Guest() && Guest()->GetRequest() == (kDrink1 | kIce | kPipe1))
            return false;
        seen.push_back(std::string("served: carried ") + (Waiter().HasItem(kDrink1 | kIce | kPipe1) ? "yes" : "no"));
        return true;
    });
    // Nothing queued above happens until this call; the lists are empty before it.
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"places 1, bartender characters/ned/ 0", "ordered 655872",
                                        "plate hovered: frame 1, hovered", "plate left: frame 0",
                                        "blending: drink 1, plate tasks 1, bartender 2 playing, blender playing",
                                        "on place 0: 512, plate tasks 0, bartender 1",
                                        "the bartender stands again",
                                        "door opens: drink 512, off the tray, door playing",
                                        "working: gauge shown, small 524800", "half way: gauge frame 6 of 13",
                                        "ready: 524800 shown", "iced drink carried", "piped; the ice box closed",
                                        "served: carried no"}),
              seen);
    // Each machine must sound once at work and once when ready, blender before ice box. A repeated
    // or missing sound changes the list and fails the test.
    EXPECT_EQ((std::vector<std::string>{"bar_blender_work.ogg", "bar_blender_ready.ogg", "fridge_work.ogg",
                                        "fridge_ready.ogg"}),
              sounds);
    EXPECT_EQ(std::vector<std::string>{}, BarLogLines());
}

TEST_F(BarLevelTest, LevelSixTheStarsChargeTheFireworksTheWaiterLightsThemAndTheSpraysStop) {
    Probe probe;
    std::vector<std::string> seen;
    std::vector<std::string> sounds;
    // One word, so the recorded list is also a count: a ready sound repeated by the pulse would
    // add a second entry.
    RecordSounds(sounds, {"firework_ready"});
    // Static, so the step lambdas share both without capturing them. The count starts again at the
    // firing, which makes it a time since the firing and not since the level began.
    static int firedAt = 0;
    static int frame = 0;
    // Counts left by earlier tests of the process would win trophies whose panels hold the game.
    StartClockedLevel(probe, 6, [] {
        TTrophyHolder::SetDrinkCounter(0);
        TTrophyHolder::SetJuiceCounter(0);
        TTrophyHolder::SetCustomerCounter(0);
        TTrophyHolder::SetMonkeyCounter(0);
        TTrophyHolder::SetSaluteCounter(0);
        TTrophyHolder::SetTipsCounter(0);
    });
    // A guest has to be present and past its arrival before the fireworks are charged, since the
    // later steps watch that guest's spray.
    AddUntil(probe, [] { return Guest() && Guest()->GetState() != TCustomer::kAppear; });
    AddInput(probe, [] { Tasks().AddBonus(Tasks().GetMaxBonus() / 2); });
    probe.steps.push_back([&seen] {
        // The fill is drawn under the bar's back.
        const OC50::TSpritePtr fill = qzgametest::DrawnChildOf<OC50::TSprite>(Salute().GetProgressBack());
        // A fill without a texture gives height 0, and the max with 1 below then keeps the
        // division defined.
        const int height = int(fill->GetTexture() ? fill->GetTexture()->GetHeight() : 0);
        // The meter is drawn by cropping the texture, so the share of its height in the source
        // rectangle is the fill level. Rounding to tenths forgives a pixel: 64 or 63 rows of 128
        // both give 5.
        const long tenths = std::lround(10.0 * fill->GetDrawSpec().sourceRect.GetHeight() / std::max(height, 1));
        seen.push_back("half the bonus: meter " + std::to_string(tenths) + "/10, state " +
                       std::to_string(Salute().GetState()));
        return true;
    });
    // Half is in already, so a full measure more is sure to reach the maximum however the first
    // half was rounded.
    AddInput(probe, [] { Tasks().AddBonus(Tasks().GetMaxBonus()); });
    AddUntil(probe, [&seen] {
        if (Salute().GetState() != TSalute::kReady)
            return false;
        // This is the first frame that finds the fireworks ready. The glow is still in phase 0,
        // which is why the pulse needs a wait of its own below.
        seen.push_back(std::string("ready: ") +
                       (Look(Salute(), "salute_ready")->GetSprite()->IsVisible() ? "ready shown" : "") +
                       (Look(Salute(), "fx_ready")->IsAnimating(-1) ? ", sparkling" : "") + ", glow " +
                       std::to_string(Salute().GetGlowPhase()));
        return true;
    });
    AddUntil(probe, [&seen] {
        if (Salute().GetGlowPhase() != TGlowFade::kLit)
            return false;
        seen.push_back("pulse lit");
        return true;
    });
    AddInput(probe, [] { SendMouseMove(kSaluteX, kSaluteY); });
    AddUntil(probe, [&seen] {
        // The step always succeeds, so it reads the glow at its first check after the move. The
        // pulse was lit just before, so the 4 expected here comes from the pointer and not from
        // the pulse's own course.
        seen.push_back("under the pointer: glow " + std::to_string(Salute().GetGlowPhase()));
        return true;
    });
    AddInput(probe, [] { SendMouseMove(10, 10); });
    AddUntil(probe, [&seen] {
        // Phase 1 shows the pulse running again once the pointer has gone; without this check a
        // glow stuck in the held phase would pass.
        seen.push_back("left: glow " + std::to_string(Salute().GetGlowPhase()));
        return true;
    });
    AddClick(probe, kSaluteX, kSaluteY);
    AddUntil(probe, [&seen] {
        // The click first sends her walking, so the glow is read when she starts lighting. It has
        // its own phase by then, 5, and no longer pulses.
        if (Waiter().GetAction() != TWaiter::kLighting)
            return false;
        seen.push_back("lighting: glow " + std::to_string(Salute().GetGlowPhase()));
        return true;
    });
    AddUntil(probe, [&seen] {
        if (Salute().GetState() != TSalute::kCharging)
            return false;
        // Zeroed in the step that first sees the fireworks charging again, so the following waits
        // count from the firing.
        frame = 0;
        int rockets = 0;
        // The holder keeps effects of all kinds; the cast gives null for the others, so only the
        // fireworks are counted. Exactly one is expected for one lighting.
        for (const TFXGameEffect* effect : TAppLevelSession::Get()->GetEffectHolder()->GetEffects())
            rockets += dynamic_cast<const TFXFireworks*>(effect) ? 1 : 0;
        seen.push_back("fired: bonus " + std::to_string(Tasks().GetBonus()) + ", use_salute " +
                       std::to_string(Tasks().GetTasks().at(6).current) + ", fireworks " + std::to_string(rockets));
        return true;
    });
    AddUntil(probe, [&seen] {
        // Counted before the guest is looked at, so frames in which the guest is missing or does
        // not spray yet still add to the time.
        ++frame;
        TCustomer* guest = Guest();
        if (!guest || !qzgametest::DrawnSpray(*guest)->IsVisible())
            return false;
        firedAt = frame;
        seen.push_back("the guest sprays");
        return true;
    });
    AddUntil(probe, [&seen] {
        ++frame;
        TCustomer* guest = Guest();
        // A guest who has left counts as having stopped. Leaving early would therefore end the
        // wait too soon, and the frame window below turns that into a failure.
        if (guest && qzgametest::DrawnSpray(*guest)->IsVisible())
            return false;
        // A frame here is a tenth of a second, so 6 s are 60 frames. One frame either way allows
        // for whether the step runs before or after the level's own update.
        const bool onTime = frame >= 59 && frame <= 61;
        seen.push_back(std::string("sprays stopped ") + (onTime ? "6 s after the firing" : "at another time") +
                       (firedAt < frame ? "" : "?"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"half the bonus: meter 5/10, state 0", "ready: ready shown, sparkling, glow 0",
                                        "pulse lit", "under the pointer: glow 4", "left: glow 1", "lighting: glow 5",
                                        "fired: bonus 0, use_salute 1, fireworks 1", "the guest sprays",
                                        "sprays stopped 6 s after the firing"}),
              seen);
    EXPECT_EQ(std::vector<std::string>{"firework_ready.ogg"}, sounds);
    EXPECT_EQ(std::vector<std::string>{}, BarLogLines());
}

// Drives the bartender directly, with all the changes inside one step. No frame passes between
// them, so a new animation instance can come only from SetState and not from an animation that ran
// out.
TEST_F(BarLevelTest, TheBartenderRestartsItsBlendOnlyForAnotherDrinkAndANewDrinkCutsTheReadyGestureShort) {
    Probe probe;
    std::vector<std::string> seen;
    StartClockedLevel(probe, 5);
    probe.steps.push_back([&seen] {
        TBartender& bartender = Bartender();
        // Held, so that a new instance can never take an old one's address.
        const auto running = [&bartender] { return bartender.GetBody()->GetInstance(); };
        // States 2, 3 and 4 are the blends of drinks 1, 2 and 3, and state 1 is the ready gesture.
        bartender.SetState(2);
        const auto blend = running();
        bartender.SetState(2);
        // The same instance means the animation ran on; a restart would have replaced it.
        std::string text = running() == blend ? "drink 1 again: runs on" : "drink 1 again: restarted";
        bartender.SetState(3);
        const auto other = running();
        text += other != blend ? ", drink 2: restarted" : ", drink 2: runs on";
        bartender.SetState(1);
        const auto ready = running();
        // The gesture must exist as well as differ: a null instance also differs from the blend
        // before it, yet nothing would play.
        text += ready && ready != other ? ", ready plays" : ", ready does not play";
        // Asked for while the gesture is still running. The action is checked beside the instance,
        // because a changed instance alone would not show which state took over.
        bartender.SetState(4);
        text += running() != ready && bartender.GetAction() == 4 ? ", drink 3 cuts it short" : ", drink 3 waits";
        // Without a blend animation both instances would be null and compare equal, which reads as
        // "runs on". This suffix spoils the expected text in that case, so the test cannot pass on
        // missing animations.
        text += blend ? "" : " (no blend animation)";
        seen.push_back(text);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{
                  "drink 1 again: runs on, drink 2: restarted, ready plays, drink 3 cuts it short"}),
              seen);
}

TEST_F(BarLevelTest, TheBarWithTheBartenderBlendingAndADrinkOnItsPlaceIsDrawn) {
    Probe probe;
    // The image tests draw on a real display and seed the sea before the level starts, as a moving
    // background that differed from run to run would spoil the comparison.
    probe.realDisplay = true;
    SeedSea(probe);
    FrameCapture capture;
    qztest::Image frame;
    StartClockedLevel(probe, 5);
    AddInput(probe, [] {
        // The drink is put straight on its place and the plate's order straight into the queue.
        // The waiter is left out, so her position cannot change the picture.
        Counter().PlaceDrink(kDrink1);
        Counter().AddOrder(&Plate());
    });
    // Half the blend time picks a moment well inside the blend, away from the bartender's change
    // into and out of it.
    AddUntil(probe, [] { return Blender().IsBusy() && Blender().GetTimeLeft() <= Blender().GetBlendTime(1) / 2; });
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    // An assertion, so that an empty or wrongly sized capture stops the test before the crop. The
    // crop depends on the size: 784 + 240 reaches exactly the right edge at 1024.
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 784, 480, 240, 288), QZ_GOLDEN_DIR, "bar_blending"));
}

TEST_F(BarLevelTest, TheReadyFireworksAreDrawn) {
    Probe probe;
    probe.realDisplay = true;
    SeedSea(probe);
    FrameCapture capture;
    qztest::Image frame;
    StartClockedLevel(probe, 6);
    AddInput(probe, [] { Tasks().AddBonus(Tasks().GetMaxBonus()); });
    // Ready alone would not do for a picture, since the glow keeps pulsing; the lit phase gives
    // the same brightness each time.
    AddUntil(probe, [] { return Salute().GetGlowPhase() == TGlowFade::kLit; });
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    // The area runs from 130 to 270 across and 250 to 380 down, around the fireworks at (199,
    // 318).
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 130, 250, 140, 130), QZ_GOLDEN_DIR, "salute_ready"));
}

TEST_F(BarLevelTest, TheWaiterAtWorkStandsBesideTheDrinkPlacesWithHerCloudOffThePlates) {
    Probe probe;
    probe.realDisplay = true;
    SeedSea(probe);
    FrameCapture capture;
    qztest::Image frame;
    StartClockedLevel(probe, 6, [] { BuyEverything(); });
    // Two drinks on the places; two items she carries that the bar does not take; plate 1 clicked.
    AddInput(probe, [] {
        Counter().PlaceDrink(kDrink1);
        // Shifting by one gives the next drink's bit, 0x400, so the two places show different
        // drinks.
        Counter().PlaceDrink(kDrink1 << 1);
        Waiter().TakeItem(1);
        Waiter().TakeItem(2);
    });
    AddClick(probe, kPlateX, kPlateY);
    AddUntil(probe, [] { return Waiter().IsIdle(); });
    // The click's sparkles gone, before her next stand animation.
    int frames = 0;
    // True at the 13th check. The counter is captured by reference and lives in the test body, so
    // it keeps its value between checks.
    AddUntil(probe, [&frames] { return ++frames > 12; });
    std::string seen;
    probe.steps.push_back([&seen] {
        // The side and the count are noted in words before the capture. If the picture differs,
        // this tells a wrong side or tray from a mere change in drawing.
        seen = std::string("cloud ") + (CloudDrawnLeft() ? "left" : "right") + ", tray " +
               std::to_string(Waiter().GetTrayCount());
        return true;
    });
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ("cloud left, tray 2", seen);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 624, 500, 400, 268), QZ_GOLDEN_DIR, "bar_waiter_at_work"));
}

// At a station beside the bar (the second ice box, the cooler) with her tray full and drinks and
// juices waiting on their places: the side she holds her cloud on there, and how it looks.
struct NearTheBar {
    // Also the stem of the reference image's name, such as "ice_boxes_waiter_at_work", and the
    // value that picks out the cooler's case, so renaming it affects both.
    const char* station;
    int x, y;
    const char* seen;
    // The crop's horizontal extent; its top, 480, and height, 288, are the same for both cases.
    // Left plus width must stay within 1024: 560 + 464 just reaches it.
    uint32_t left, width;
};

TEST_F(BarLevelTest, TheWaiterAtWorkBesideTheBarHoldsHerFullTrayOffThePlacesAndPlates) {
    const NearTheBar cases[] = {
        // Right of her, her cloud would cover the drink plates: she holds it left, over nothing.
        {"ice_boxes", 811, 640, "cloud left, tray full", 560, 464},
        // On her left, above the pipe trays, off the glass right of her; the glass she takes fills
        // the tray.
        {"cooler", 580, 630, "cloud left, tray full", 420, 400},
    };
    // Each case starts its own level with a new probe, so no tray or place carries over. A failed
    // assertion on the frame width leaves the whole test, not just the current case.
    for (const NearTheBar& c : cases) {
        SCOPED_TRACE(c.station);
        Probe probe;
        probe.realDisplay = true;
        SeedSea(probe);
        FrameCapture capture;
        qztest::Image frame;
        StartClockedLevel(probe, 6, [] { BuyEverything(); });
        // Items neither station takes; the cooler hands her a glass into the last slot.
        const bool cooler = std::string(c.station) == "cooler";
        AddInput(probe, [cooler] {
            // Drinks and juices both wait on their places, so a cloud held on the wrong side has
            // something to cover.
            Counter().PlaceDrink(kDrink1);
            Counter().PlaceDrink(kDrink1 << 1);
            Stations().GetBlenderEngine()->PlaceJuice(TItem::kJuice1);
            Stations().GetBlenderEngine()->PlaceJuice(TItem::kJuice2);
            // At the cooler the loop stops one short of the capacity: with room for 4 she takes
            // three, and the glass makes the fourth. Filling the tray here would leave that glass
            // no slot.
            for (const int32_t kind : {1, 2, int(TItem::kFruit1), int(TItem::kFruit2)})
                if (!cooler || Waiter().GetTrayCount() < Waiter().GetCapacity() - 1)
                    Waiter().TakeItem(kind);
        });
        AddClick(probe, c.x, c.y);
        AddUntil(probe, [] { return Waiter().IsIdle(); });
        // The click's sparkles gone, before her next stand animation.
        int frames = 0;
        AddUntil(probe, [&frames] { return ++frames > 12; });
        std::string seen;
        probe.steps.push_back([&seen] {
            const int32_t count = Waiter().GetTrayCount();
            // Compared with her capacity and not with a number, so the expected text holds
            // whatever the upgrades make that capacity.
            seen = std::string("cloud ") + (CloudDrawnLeft() ? "left" : "right") + ", tray " +
                   (count == Waiter().GetCapacity() ? std::string("full") : std::to_string(count));
            return true;
        });
        AddCapture(probe, capture, frame);
        EXPECT_EQ(0, Run(probe));
        EXPECT_EQ(c.seen, seen);
        ASSERT_EQ(frame.width, 1024u);
        EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, c.left, 480, c.width, 288), QZ_GOLDEN_DIR,
                                             std::string(c.station) + "_waiter_at_work"));
    }
}

TEST_F(BarLevelTest, TheWaiterFetchingADrinkFromTheBarIsDrawn) {
    Probe probe;
    probe.realDisplay = true;
    SeedSea(probe);
    FrameCapture capture;
    qztest::Image frame;
    StartClockedLevel(probe, 5);
    AddInput(probe, [] { Counter().PlaceDrink(kDrink1); });
    AddInput(probe, [] {
        // Read when the step runs, because the place exists only once the level has started.
        const OC50::TVec2 place = Counter().GetPlace(0)->GetPosition();
        SendClick(int(place.x), int(place.y));
        // Moved away at once, so that the pointer's hover effects stay out of the picture.
        SendMouseMove(10, 10);
    });
    // 16 ms frames until she is a step from where she takes it, the drink still on its place.
    probe.steps.push_back([] {
        Now() += 16;
        const OC50::TVec2 away = Waiter().GetPosition() - Stations().GetBarCounter()->GetPlace(0)->GetPosition();
        // Only the horizontal distance counts, as she stands at a different height from the place.
        // The idle test keeps the capture from being taken before she sets off, and a picture of
        // her already standing there would be the wrong one.
        return !Waiter().IsIdle() && std::fabs(away.x) < 70.0f;
    });
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 704, 480, 320, 288), QZ_GOLDEN_DIR, "bar_waiter_fetching"));
}

TEST_F(BarLevelTest, LevelSixsFireworksBurstOverThePlayArea) {
    Probe probe;
    probe.realDisplay = true;
    probe.afterInit = [] {
        // Two sources of chance shape the burst, the game's generator and the particle scripts.
        // Both are fixed, or the sparks would fall differently in each run and match no reference.
        TGlobals::GetInstance()->GetRandom().Seed(7);
        const uint32_t key[4] = {7, 11, 13, 17};
        OC50::TLuaParticleSystem::SetFixedRandomKey(key, 4);
    };
    FrameCapture capture;
    qztest::Image frame;
    StartClockedLevel(probe, 6, [] {
        // The counters are static and keep their values between tests in one process. Zeroed, they
        // cannot win a trophy that would interrupt the show.
        TTrophyHolder::SetDrinkCounter(0);
        TTrophyHolder::SetJuiceCounter(0);
        TTrophyHolder::SetCustomerCounter(0);
        TTrophyHolder::SetMonkeyCounter(0);
        TTrophyHolder::SetSaluteCounter(0);
        TTrophyHolder::SetTipsCounter(0);
    });
    AddInput(probe, [] { Tasks().AddBonus(Tasks().GetMaxBonus()); });
    AddUntil(probe, [] { return Salute().GetState() == TSalute::kReady; });
    AddClick(probe, kSaluteX, kSaluteY);
    AddUntil(probe, [] {
        // Waits for the effect itself and not for a station state, since the next step follows the
        // effect's own states.
        for (const TFXGameEffect* effect : TAppLevelSession::Get()->GetEffectHolder()->GetEffects())
            if (dynamic_cast<const TFXFireworks*>(effect))
                return true;
        return false;
    });
    // 16 ms frames: the rocket's rise, then a third of a second of its burst.
    probe.steps.push_back([frames = 0]() mutable {
        Now() += 16;
        bool bursting = false;
        for (const TFXGameEffect* effect : TAppLevelSession::Get()->GetEffectHolder()->GetEffects())
            if (const auto* fireworks = dynamic_cast<const TFXFireworks*>(effect))
                bursting = fireworks->GetState() == TFXFireworks::kBursting;
        // Counts bursting frames in a row and starts again from 0 if the burst is not on. Twenty
        // frames of 16 ms make 320 ms, so the capture always falls at the same age of the burst.
        frames = bursting ? frames + 1 : 0;
        return frames == 20;
    });
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    // The fixed key is static and would outlast this test. It is cleared before the assertion
    // below, which leaves the function when it fails and would skip anything after it.
    OC50::TLuaParticleSystem::SetFixedRandomKey(nullptr, 0);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 0, 0, 480, 400), QZ_GOLDEN_DIR, "fireworks_level6"));
}

} // namespace barleveltest
