// The game's two-state cursor through the running game on the null device: how often the
// device's cursor is set for each call, a missing cursor image that changes nothing, and a game
// started again in the same process after one that ended showing the hand.
#include "core/engine/TDisplay.h"
#include "core/engine/engine_main.h"
#include "core/foundation/file_map.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "game/GameRun.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/game_tables.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qzgametest;

// Runs the game on the null device, which counts the cursor calls it receives, so a skipped call
// can be told from one that set the same image again. The tests work inside the probe's afterInit
// hook, collect one text line per step and compare them all once Run has returned.
class GameCursorTest : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        OC50::SetDisplayBackend("null");
    }
    void TearDown() override {
        // The backend choice outlives the fixture, so it is put back for whatever test runs next
        // in this process.
        OC50::SetDisplayBackend("gl");
        GameRun::TearDown();
    }
};

TEST_F(GameCursorTest, EachCallSetsTheDeviceCursorOnlyWhenItChangesWhatIsShown) {
    Probe probe;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        // The cast is unchecked and holds only because SetUp chose the "null" backend.
        auto* device = static_cast<qzgpu::NullDevice*>(OC50::TDisplay::GetInstance()->GetDevice());
        ASSERT_NE(device, nullptr);
        OC50::TPlatformData* data = OC50::TPlatform::GetInstance()->GetData();
        // Start-up may set the cursor itself, so counts are taken relative to this point.
        const uint32_t atStart = device->CallCount(qzgpu::CallKind::SetCursorProperties);
        const auto arrow = TResourceManager::GetInstance()->GetCursorTexture("cursor/arrow");
        const auto arrowA = TResourceManager::GetInstance()->GetCursorTexture("cursor/arrow_a");
        // Were the two images the same object, shown() could not tell the states apart.
        ASSERT_TRUE(arrow && arrowA && arrow != arrowA);
        const auto shown = [&] {
            const auto image = data->GetCursorImage();
            return image == arrowA ? "arrow_a" : image == arrow ? "arrow" : "other";
        };
        // Records one step, such as "1: 1 arrow_a at 1,1": the value asked for, the device calls
        // since the start, the image shown and its hot spot.
        const auto call = [&](int cursor) {
            SetGameCursor(cursor);
            seen.push_back(std::to_string(cursor) + ": " +
                           std::to_string(device->CallCount(qzgpu::CallKind::SetCursorProperties) - atStart) + " " +
                           shown() + " at " + std::to_string(device->Cursor().hotX) + "," +
                           std::to_string(device->Cursor().hotY));
        };
        seen.push_back(std::string("start-up: ") + shown());
        // A 0 or 1 reaches the device only on a change, while 2 and -1 show the arrow and are sent
        // each time: the second 2 takes the count from 2 to 3, and the 0 after it leaves it at 3.
        for (int cursor : {0, 1, 1, 2, 2, 0, -1, 1})
            call(cursor);
        // Without the resource manager there is no image: nothing changes and nothing is
        // recorded, so the arrow asked for meanwhile is still set once the images are back.
        TResourceManager::Destroy();
        for (int cursor : {0, 2, -1, 1})
            call(cursor);
        // The hand was the last image really set, so the 1 below adds no call and the 0 then takes
        // the count from 5 to 6.
        TResourceManager::Create();
        call(1);
        call(0);
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "start-up: arrow",
                        "0: 0 arrow at 1,1",
                        "1: 1 arrow_a at 1,1",
                        "1: 1 arrow_a at 1,1",
                        "2: 2 arrow at 1,1",
                        "2: 3 arrow at 1,1",
                        "0: 3 arrow at 1,1",
                        "-1: 4 arrow at 1,1",
                        "1: 5 arrow_a at 1,1",
                        "0: 5 arrow_a at 1,1",
                        "2: 5 arrow_a at 1,1",
                        "-1: 5 arrow_a at 1,1",
                        "1: 5 arrow_a at 1,1",
                        "1: 5 arrow_a at 1,1",
                        "0: 6 arrow at 1,1",
                    }));
    EXPECT_NE(Log().find("Warning: SetGameCursor: no cursor image \"cursor/arrow\""), std::string::npos);
}

// Both runs share one process, so a remembered cursor state that survived the first run would make
// the second SetGameCursor(1) look like no change, giving "run 2: 0".
TEST_F(GameCursorTest, AGameStartedAgainShowsTheHandWhenAskedThoughTheLastOneEndedWithIt) {
    std::vector<std::string> seen;
    for (int run = 1; run <= 2; ++run) {
        Probe probe;
        probe.afterInit = [&seen, run] {
            auto* device = static_cast<qzgpu::NullDevice*>(OC50::TDisplay::GetInstance()->GetDevice());
            ASSERT_NE(device, nullptr);
            const auto arrowA = TResourceManager::GetInstance()->GetCursorTexture("cursor/arrow_a");
            // Taken afresh in each run, so start-up calls and the earlier run do not count.
            const uint32_t atStart = device->CallCount(qzgpu::CallKind::SetCursorProperties);
            SetGameCursor(1);
            const bool hand = OC50::TPlatform::GetInstance()->GetData()->GetCursorImage() == arrowA;
            seen.push_back("run " + std::to_string(run) + ": " +
                           std::to_string(device->CallCount(qzgpu::CallKind::SetCursorProperties) - atStart) +
                           (hand ? " hand" : " no hand"));
        };
        EXPECT_EQ(0, Run(probe));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"run 1: 1 hand", "run 2: 1 hand"}));
}

} // namespace
