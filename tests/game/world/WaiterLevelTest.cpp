// The waiter in the running game: she stands at the sample path's start, takes two items onto
// her tray as a station hands them, and a click on table 1 through the platform's window
// messages sends her along the path; 1.44 s later (the click's sparkles are over) she is drawn
// running up the slanted leg to the table with the two items and their cloud over the level on
// OpenGL and compared with a reviewed image.
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/data/game_tables.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/characters/TWaiter.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace waiterleveltest {

using namespace qzgametest;

std::atomic<uint64_t> gWaiterNow{0};

class WaiterLevelTest : public GameRun {
protected:
    void TearDown() override {
        qzos::SetMonotonicSource({});
        GameRun::TearDown();
    }
    static TWaiter& Waiter() { return *TAppLevelSession::Get()->GetCharacterHolder()->GetWaiter(); }
    static std::string Where() {
        const OC50::TVec2& at = Waiter().GetPosition();
        return std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + " action " +
               std::to_string(Waiter().GetAction()) + " facing " + std::to_string(Waiter().GetDirectionCode());
    }
};

TEST_F(WaiterLevelTest, SheRunsToTheClickedTableWithTwoTrayItemsAndTheirCloud) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frame;
    std::vector<std::string> seen;
    AddLevelSteps(probe);
    probe.steps.push_back([&] {
        gWaiterNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gWaiterNow.load(); });
        LuaDo("SendGameMessage('gameplay')");
        SendMouseMove(10, 10);
        return true;
    });
    probe.steps.push_back([&] {
        seen.push_back(Where());
        // As the soda stand and the tree hand them to her.
        Waiter().TakeItem(item::kSoda);
        Waiter().TakeItem(TItem::kFruit1);
        SendClick(260, 392);
        return true;
    });
    // 16 ms a frame (so the click's sparkles keep pace and are over), the pointer away from the
    // table: she takes the table in the first, runs up the way between the stations to the hall
    // and along it toward table 1's point.
    for (int i = 0; i < 90; ++i)
        probe.steps.push_back([&, i] {
            if (i == 0)
                SendMouseMove(10, 10);
            gWaiterNow += 16;
            return true;
        });
    probe.steps.push_back([&] {
        seen.push_back(Where());
        capture.Start();
        return true;
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"357,704 action 0 facing 4", "237,511 action 1 facing 6"}), seen);
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 800, 720), QZ_GOLDEN_DIR, "waiter_walking_tray"));
    const std::string log = Log();
    for (const char* line : {"ERROR", "not found", "Warning: "})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

} // namespace waiterleveltest
