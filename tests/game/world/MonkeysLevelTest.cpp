// Monkeys in the running game, level 2: the first monkey of its line comes at its "abs_time" from
// an entry point, waits at its place with its patience bar running down, glows once the waiter
// carries its fruit (drawn with its pulsing cloud over the level on OpenGL and compared with a
// reviewed image), keeps its patience while she walks to it after a click on it, pays a gold coin
// and leaves; the second one, unfed, leaves angry with nothing counted. The hints hear each state.
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintMonkeyEvent.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/screens/trophies/TTrophyHolder.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "game/world/characters/TMonkey.h"
#include "game/world/characters/TWaiter.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace monkeysleveltest {

using namespace qzgametest;

std::atomic<uint64_t> gMonkeysNow{0};
std::vector<std::string> gMonkeyEvents;

class LevelMonkeyRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        if (sourceKind != THintMonkeyEvent::kSourceKind)
            return;
        const auto& event = *static_cast<const THintMonkeyEvent*>(record);
        gMonkeyEvents.push_back(std::to_string(event.monkey) + " " + std::to_string(event.state));
    }
};

class RecordedMonkeysSession : public TAppLevelSession {
public:
    RecordedMonkeysSession() { m_hintHolder = &m_recorder; }
    ~RecordedMonkeysSession() override { m_hintHolder = nullptr; }

private:
    LevelMonkeyRecorder m_recorder;
};

class MonkeysLevelTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        gMonkeyEvents.clear();
        GameRun::TearDown();
    }
    static TCharacterHolder& Characters() { return *TAppLevelSession::Get()->GetCharacterHolder(); }
    static TMonkey* Monkey() { return Characters().GetMonkey(0); }
    // The patience bar's drawn width, of the 60 px of its image.
    static int BarWidth() {
        TSpriteSystemElement* bar = Monkey()->GetCloud()->FindElement(OC50::TString("order_timer"));
        return bar->GetSprite()->GetDrawSpec().sourceRect.GetWidth();
    }
    static bool GoldCoinNear(OC50::TVec2 at) {
        for (const auto& item : TAppLevelSession::Get()->GetItemHolder()->GetItems())
            if (item && item->GetType() == TItem::kCoinGold && (item->GetPosition() - at).Length() < 100.0f)
                return true;
        return false;
    }
    // A frame of 100 ms until the condition holds.
    static std::function<bool()> Until(std::function<bool()> condition) {
        return [condition] {
            gMonkeysNow += 100;
            return condition();
        };
    }
};

TEST_F(MonkeysLevelTest, AMonkeyComesWaitsIsFedAndTheNextOneLeavesAngry) {
    Probe probe;
    probe.realDisplay = true;
    probe.afterInit = [] {
        TLevelSession::SetCreator([]() -> TLevelSession* { return new RecordedMonkeysSession(); });
        // The sea traffic and the monkeys' entry points draw from the game's random numbers.
        TGlobals::GetInstance()->GetRandom().Seed(7);
    };
    FrameCapture capture;
    qztest::Image frame;
    std::vector<std::string> seen;
    float patience = 0.0f;
    OC50::TVec2 place;
    AddLevelSteps(probe, 2);
    AddStep(probe, [] {
        gMonkeysNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gMonkeysNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
    });
    probe.steps.push_back(Until([] { return Monkey() != nullptr; }));
    AddStep(probe, [&] {
        const float clock = Characters().GetClock();
        seen.push_back(std::string("comes after 30 s ") + (clock > 30.0f && clock < 30.25f ? "yes" : "no") +
                       ", state " + std::to_string(Monkey()->GetState()) + ", wants " +
                       std::to_string(Monkey()->GetWantedItem()));
    });
    // Seen in the frame it arrives.
    probe.steps.push_back(Until([&] {
        if (Monkey()->GetState() != TMonkey::kOrderWait)
            return false;
        place = Monkey()->GetPosition();
        seen.push_back("waits at " + std::to_string(int(place.x)) + "," + std::to_string(int(place.y)) + " for " +
                       std::to_string(Monkey()->GetWantedItem()) + ", bar " + std::to_string(BarWidth()));
        return true;
    }));
    for (int i = 0; i < 50; ++i)
        probe.steps.push_back(Until([] { return true; }));
    AddStep(probe, [&] {
        // 20 s of 25 left (a frame's rounding either way).
        const int width = BarWidth();
        seen.push_back("5 s later bar " + (width >= 47 && width <= 48 ? std::string("4/5") : std::to_string(width)));
        // As the tree hands her the fruit.
        Characters().GetWaiter()->TakeItem(TItem::kFruit1);
        Characters().UpdateHighlights();
    });
    // The glow fades in over 0.3 s.
    for (int i = 0; i < 4; ++i)
        probe.steps.push_back(Until([] { return true; }));
    AddStep(probe, [&] {
        seen.push_back("glow " + std::to_string(Monkey()->GetGlow().GetPhase()));
        capture.Start();
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    AddStep(probe, [&] {
        patience = Monkey()->GetTimer();
        SendClick(int(place.x), int(place.y) - 20);
    });
    AddStep(probe, [] { SendMouseMove(10, 10); });
    probe.steps.push_back(Until([] { return Monkey()->GetState() == TMonkey::kDisappear; }));
    AddStep(probe, [&] {
        TWaiter* waiter = Characters().GetWaiter();
        seen.push_back(std::string("fed, patience kept ") + (Monkey()->GetTimer() == patience ? "yes" : "no") +
                       ", combo " + std::to_string(waiter->GetComboAction()) + " x" +
                       std::to_string(waiter->GetComboCount()) + ", trophy " +
                       std::to_string(TTrophyHolder::GetMonkeyCounter()));
    });
    probe.steps.push_back(Until([&] { return GoldCoinNear(place); }));
    probe.steps.push_back(Until([] { return Monkey() == nullptr; }));
    // The second one of the line comes at 100 s and is left waiting.
    probe.steps.push_back(Until([] { return Monkey() != nullptr && Monkey()->GetState() == TMonkey::kOrderWait; }));
    probe.steps.push_back(Until([] { return Monkey()->GetState() == TMonkey::kDisappear; }));
    AddStep(probe, [&] {
        seen.push_back(std::string("angry, bar ") + std::to_string(BarWidth()) + ", trophy " +
                       std::to_string(TTrophyHolder::GetMonkeyCounter()) + ", coin " +
                       (GoldCoinNear(Monkey()->GetPosition()) ? "yes" : "no"));
    });
    probe.steps.push_back(Until([] { return Monkey() == nullptr; }));
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"comes after 30 s yes, state 1, wants 0", "waits at 790,326 for 16, bar 60",
                                        "5 s later bar 4/5", "glow 1",
                                        "fed, patience kept yes, combo 1 x1, trophy 1",
                                        "angry, bar 0, trophy 1, coin no"}),
              seen);
    EXPECT_EQ((std::vector<std::string>{"0 1", "0 0", "0 2", "0 1", "0 0", "0 2"}), gMonkeyEvents);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(AreaOf(frame, 700, 150, 138, 260), QZ_GOLDEN_DIR, "monkey_waiting_cloud"));
    // What the level's other content lacks is its own business; nothing of these may be missing.
    EXPECT_EQ(std::vector<std::string>{}, LogProblemsNaming(Log(), {"monkey", "Monkey"}));
}

} // namespace monkeysleveltest
