// The dog, the water cooler and the coconut box in the running game, level 3: the dog sits at
// its start, collects a coin and a soda in the item holder's order and sits again; when the
// player takes the coin it runs to, it turns from the point it was running to toward the next
// one (drawn running over the level on OpenGL and compared with a reviewed image); the cooler
// and the coconut box fill the waiter's tray, and at the ready cooler a full tray makes the
// trash bin pulse.
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/data/game_tables.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TCooler.h"
#include "game/world/characters/TDog.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTrashBin.h"
#include "game/world/characters/TWaiter.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace dogleveltest {

using namespace qzgametest;
using OC50::TVec2;

std::atomic<uint64_t> gDogNow{0};

class DogLevelTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }
    static TCharacterHolder& Characters() { return *TAppLevelSession::Get()->GetCharacterHolder(); }
    static TDog& Dog() { return *Characters().GetDog(); }
    static TItemHolder& Items() { return *TAppLevelSession::Get()->GetItemHolder(); }
    static TWaiter& Waiter() { return *Characters().GetWaiter(); }
    static std::string At(TVec2 point) { return std::to_string(int(point.x)) + "," + std::to_string(int(point.y)); }
    static uint64_t Drop(int32_t kind, TVec2 at) {
        Items().AddItem(kind, false, at);
        return Items().GetItems().back()->GetSerial();
    }
    template <class T>
    static T* Find(int32_t kind) {
        for (const auto& object : TAppLevelSession::Get()->GetStationHolder()->GetObjects())
            if (object->GetType() == kind)
                return dynamic_cast<T*>(object.get());
        return nullptr;
    }
    static std::string Tray() {
        std::string text;
        for (int slot = 0; slot < Waiter().GetCapacity(); ++slot) {
            TItem* item = Waiter().GetTrayItem(slot);
            text += (slot ? "," : "") + std::to_string(item ? item->GetType() : 0);
        }
        return text;
    }
    // A frame of 100 ms until the condition holds.
    static std::function<bool()> Until(std::function<bool()> condition) {
        return [condition] {
            gDogNow += 100;
            return condition();
        };
    }
};

TEST_F(DogLevelTest, TheDogCollectsInOrderTurnsWhenItsTargetIsTakenAndTheStationsServe) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frame;
    std::vector<std::string> seen;
    uint64_t coin = 0, soda = 0, far = 0, next = 0;
    // The level's guests and sea traffic draw from the game's random numbers, seeded once the
    // menu (whose own sea drew from them) is up.
    probe.steps.push_back([] { return TopModalChild("mainmenu") != nullptr; });
    AddStep(probe, [] { TGlobals::GetInstance()->GetRandom().Seed(7); });
    AddLevelSteps(probe, 3);
    AddStep(probe, [&] {
        gDogNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gDogNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        seen.push_back("sits at " + At(Dog().GetPosition()) + " " + std::to_string(Dog().GetAction()));
        // As a guest's coin and a dropped soda land: by the hall, then by the stations' front line.
        coin = Drop(TItem::kCoinGold, TVec2(500, 560));
        soda = Drop(item::kSoda, TVec2(430, 720));
    });
    probe.steps.push_back(Until([&] { return !Items().Contains(coin); }));
    AddStep(probe, [&] {
        seen.push_back("coin at " + At(Dog().GetPosition()) + ", soda " + (Items().Contains(soda) ? "lies" : "gone"));
    });
    probe.steps.push_back(Until([&] { return !Items().Contains(soda); }));
    AddStep(probe, [&] { seen.push_back("soda at " + At(Dog().GetPosition())); });
    probe.steps.push_back(Until([] { return Dog().GetAction() == TDog::kSit; }));
    AddStep(probe, [&] {
        seen.push_back("sits at " + At(Dog().GetPosition()));
        // A coin by table 1 and one by table 2.
        far = Drop(TItem::kCoinGold, TVec2(260, 470));
        next = Drop(TItem::kCoinGold, TVec2(440, 470));
    });
    // On its way up from the front of the stations to the hall.
    probe.steps.push_back(Until([] { return Dog().GetPosition().y < 600.0f; }));
    AddStep(probe, [&] {
        seen.push_back("runs to " + At(Dog().GetRoute().front()));
        // The player takes it under the pointer.
        SendMouseMove(260, 470);
    });
    probe.steps.push_back(Until([&] { return !Items().Contains(far); }));
    AddStep(probe, [] { SendMouseMove(10, 10); });
    probe.steps.push_back(Until([&] { return Dog().GetTargetSerial() == next; }));
    AddStep(probe, [&] {
        std::string route;
        for (const TVec2& point : Dog().GetRoute())
            route += At(point) + " ";
        seen.push_back("turns: " + route);
        capture.Start();
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    probe.steps.push_back(Until([&] { return !Items().Contains(next); }));
    // The cooler's glass, a coconut (cut first) and a soda: the tray of three is full.
    AddStep(probe, [] { SendClick(580, 630); });
    AddStep(probe, [] { SendClick(125, 700); });
    AddStep(probe, [] { SendClick(272, 640); });
    AddStep(probe, [] { SendMouseMove(10, 10); });
    probe.steps.push_back(Until([] { return Waiter().GetTrayCount() == 3 && Waiter().IsIdle(); }));
    probe.steps.push_back(Until([] { return Find<TCooler>(kCooler)->GetState() == TCooler::kReady; }));
    AddStep(probe, [&] {
        seen.push_back("tray " + Tray() + ", cooler " + std::to_string(Find<TCooler>(kCooler)->GetState()));
        SendClick(580, 630);
    });
    AddStep(probe, [] { SendMouseMove(10, 10); });
    probe.steps.push_back(Until([] { return Find<TTrashBin>(kTrashBin)->GetBlinkDirection() != 0; }));
    AddStep(probe, [&] {
        seen.push_back("full: tray " + Tray() + ", cooler " + std::to_string(Find<TCooler>(kCooler)->GetState()));
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"sits at 960,740 0", "coin at 440,506, soda lies", "soda at 468,704",
                                        "sits at 960,740", "runs to 357,511", "turns: 357,511 440,506 440,449 ",
                                        "tray 3,64,2, cooler 1", "full: tray 3,64,2, cooler 1"}),
              seen);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 240, 380, 420, 300), QZ_GOLDEN_DIR, "dog_running"));
    // What the level's other content lacks is its own business; nothing of these may be missing.
    EXPECT_EQ(std::vector<std::string>{}, LogProblemsNaming(Log(), {"dog", "Dog", "cooler", "Cooler", "coconut", "kind 4,", "kind 9,"}));
}

} // namespace dogleveltest
