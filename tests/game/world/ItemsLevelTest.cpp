// Items in the running game: given to the level session's item holder, collected by pointer
// moves sent through the platform's window messages, ageing out on the game timer while the
// level's time is up, and keeping the level open until the last one is gone; and pulsing and
// highlighted items drawn over the level window on OpenGL, compared with a reviewed image.
#include "game/DrawnSprites.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/app/TGame.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/level/TTaskHolder.h"
#include "game/effects/sprites/TSpriteHL.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace itemsleveltest {

using namespace qzgametest;
using OC50::TVec2;

std::atomic<uint64_t> gItemsNow{0};
std::vector<std::string> gItemEvents;

class LevelItemRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        const auto* item = sourceKind == THintItemEvent::kSourceKind ? static_cast<const THintItemEvent*>(record) : nullptr;
        char text[48];
        std::snprintf(text, sizeof text, "%d %x %d", sourceKind, item ? unsigned(item->itemKind) : 0u,
                      item ? item->state : -1);
        gItemEvents.push_back(text);
    }
};

// The running session with the recorder in the hint holder's place.
class RecordedLevelSession : public TAppLevelSession {
public:
    RecordedLevelSession() { m_hintHolder = &m_recorder; }
    ~RecordedLevelSession() override { m_hintHolder = nullptr; }

private:
    LevelItemRecorder m_recorder;
};

class ItemsLevelTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        gItemEvents.clear();
        GameRun::TearDown();
    }

    static void InstallRecordedSession(Probe& probe) {
        probe.afterInit = [] { TLevelSession::SetCreator([]() -> TLevelSession* { return new RecordedLevelSession(); }); };
    }
    // From here on the game's time moves by the step after each frame's update.
    static void UseTestClock() {
        gItemsNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gItemsNow.load(); });
    }
    static void Play() { LuaDo("SendGameMessage('gameplay')"); }
    static TItemHolder& Items() { return *TAppLevelSession::Get()->GetItemHolder(); }
};

TEST_F(ItemsLevelTest, ItemsAreCollectedByPointerMovesAgeOutAndKeepTheLevelOpenUntilTheLastIsGone) {
    Probe probe;
    InstallRecordedSession(probe);
    std::vector<std::string> seen;
    int frames = 0;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        UseTestClock();
        Play();
        SendMouseMove(10, 10);
        return true;
    });
    probe.steps.push_back([&] {
        // The time is up: only the items hold the level now.
        TAppLevelSession::Get()->EndTime();
        Items().AddItem(TItem::kCoinCopper, false, TVec2(300, 400));
        Items().AddBonusStar(1, 0, -1, false, TVec2(400, 400));
        Items().AddItem(TItem::kFruit1, false, TVec2(500, 400));
        Items().AddItem(TItem::kCoinSilver, false, TVec2(600, 400));
        return true;
    });
    // Each frame moves the game's time on: a frame without time runs no update.
    probe.steps.push_back([&] {
        gItemsNow += 16;
        SendMouseMove(305, 395);
        return true;
    });
    probe.steps.push_back([&] {
        gItemsNow += 16;
        SendMouseMove(400, 400);
        return true;
    });
    probe.steps.push_back([&] {
        gItemsNow += 16;
        // Over the fruit: highlighted, not collected.
        SendMouseMove(500, 400);
        return true;
    });
    probe.steps.push_back([&] {
        TItem* fruit = Items().GetFirstItem();
        seen.push_back(std::to_string(Items().GetItems().size()) + " left, first " + std::to_string(fruit->GetType()) +
                       (qzgametest::OverlayOf(*fruit->GetSprite())->IsVisible() ? " highlighted" : ""));
        gItemsNow += 16;
        SendMouseMove(10, 10);
        return true;
    });
    // 100 ms a frame (the timer's cap) until the level has ended.
    probe.steps.push_back([&] {
        gItemsNow += 100;
        ++frames;
        TAppLevelSession* session = TAppLevelSession::Get();
        if (!session->HasLevelEnded()) {
            EXPECT_FALSE(Items().IsEmpty()) << "the level ends only once the items are gone";
            return false;
        }
        seen.push_back(std::string("ended, ") + (Items().IsEmpty() ? "empty" : "items left"));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"2 left, first 16 highlighted", "ended, empty"}), seen);
    // 12 s of life: the fruit and the silver coin expire together; the copper coin it leaves
    // lives 12 s more.
    EXPECT_NEAR(240, frames, 3);
    EXPECT_EQ((std::vector<std::string>{"5 4000 0", "5 8000 0", "5 10 0", "5 3000 0", "5 4000 1", "5 8000 1",
                                        "5 10 2", "5 4000 0", "5 3000 2", "5 4000 2"}),
              gItemEvents);
    const std::string log = Log();
    for (const char* line : {"ERROR", "not found", "Warning: "})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(ItemsLevelTest, PulsingAndHighlightedItemsAreDrawnOverTheLevelWindow) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frame;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        UseTestClock();
        Play();
        SendMouseMove(10, 10);
        // A row of passive items, which the pointer never highlights.
        const int32_t kinds[] = {TItem::kCoinGold, 0x8000, 0x10000, TItem::kFruit2, 0x200 | 0x80000 | 0x20000,
                                 TItem::kCoconut, TItem::kPiaster, 0x5};
        for (int i = 0; i < 8; ++i)
            Items().AddItem(kinds[i], true, TVec2(40.0f + 60.0f * float(i), 60.0f));
        return true;
    });
    for (int i = 0; i < 10; ++i)
        probe.steps.push_back([&] {
            gItemsNow += 100;
            return true;
        });
    probe.steps.push_back([&] {
        // A second row a second younger, so at another point of its pulse; the drink is
        // highlighted under the pointer.
        Items().AddItem(TItem::kFruit1, false, TVec2(300, 140));
        Items().AddItem(0x400, false, TVec2(360, 140));
        gItemsNow += 16;
        SendMouseMove(360, 140);
        return true;
    });
    // 9.5 s on: the first row is 1.5 s into its last 4 s, the second 0.5 s, both pulsing.
    for (int i = 0; i < 85; ++i)
        probe.steps.push_back([&] {
            gItemsNow += 100;
            return true;
        });
    probe.steps.push_back([&] {
        capture.Start();
        return true;
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 512, 200), QZ_GOLDEN_DIR, "items_pulsing_highlighted"));
}

} // namespace itemsleveltest
