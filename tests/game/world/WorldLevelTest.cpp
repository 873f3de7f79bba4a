// Level 1 of the sample through the game's own start-up and frame path: the station holder
// builds its decor and stations in order, the bin's lid opens under the pointer, the waiter
// empties her tray at the bin (one throw for two visits in a row, the lid shut again after it
// with the pointer away), a stand meeting a full tray
// makes the bin pulse and sends no "finished", a fruit shows growth frame 4 of 10 halfway
// through its ageing, and the dressed level is drawn on OpenGL and compared with a reviewed
// image.
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/sound/TSoundPlayer.h"
#include "game/core/data/game_tables.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/effects/sprites/TSpriteSystemElement.h"
#include "game/world/ClockedLevelRun.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/stations/TFruit.h"
#include "game/world/stations/TInteriorObject.h"
#include "game/world/scenery/TSeagullHolder.h"
#include "game/world/scenery/TShipHolder.h"
#include "game/world/stations/TStationHolder.h"
#include "game/world/stations/TTrashBin.h"
#include "game/world/stations/TTree.h"
#include "game/world/characters/TWaiter.h"
#include "game/world/scenery/TWorldEnvironment.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace worldleveltest {

using namespace qzgametest;

std::atomic<uint64_t> gWorldNow{0};
std::vector<std::string> gWorldEvents;

class WorldEventRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        if (sourceKind != THintStationEvent::kSourceKind)
            return;
        const auto& event = *static_cast<const THintStationEvent*>(record);
        gWorldEvents.push_back(std::to_string(event.kind) + ":" + std::to_string(event.taskState));
    }
};

class RecordedWorldSession : public TAppLevelSession {
public:
    RecordedWorldSession() { m_hintHolder = &m_recorder; }
    ~RecordedWorldSession() override { m_hintHolder = nullptr; }

private:
    WorldEventRecorder m_recorder;
};

class WorldLevelTest : public ClockedLevelRun {
protected:
    void TearDown() override {
        gWorldEvents.clear();
        ClockedLevelRun::TearDown();
    }
    static TSpriteSystemElement* BinLid() { return Find<TTrashBin>(kTrashBin)->GetGraphics()->FindElement("station"); }
    // Into level 1, its play started on the test's clock, the pointer over nothing.
    static void StartPlaying(Probe& probe) {
        probe.afterInit = [] {
            TLevelSession::SetCreator([]() -> TLevelSession* { return new RecordedWorldSession(); });
        };
        AddLevelSteps(probe);
        probe.steps.push_back([] {
            gWorldNow = qzos::MonotonicMs();
            qzos::SetMonotonicSource([] { return gWorldNow.load(); });
            LuaDo("SendGameMessage('gameplay')");
            SendMouseMove(10, 10);
            return true;
        });
    }
    // Moves the game's time on by 16 ms a frame for that many frames.
    static void AddFrames(Probe& probe, int frames) {
        for (int i = 0; i < frames; ++i)
            probe.steps.push_back([] {
                gWorldNow += 16;
                return true;
            });
    }
};

TEST_F(WorldLevelTest, LevelOneIsDressedAndItsBinStandsAndTreeWorkInTheRunningGame) {
    Probe probe;
    std::vector<std::string> seen;
    int throws = 0;
    TSoundPlayer::SetPlayObserver([&throws](const OC50::TString& name) {
        throws += std::string(name.CStr()) == "audio/sfx/trashbin.ogg" ? 1 : 0;
    });
    StartPlaying(probe);
    probe.steps.push_back([&seen] {
        std::string objects;
        for (const auto& object : Stations().GetObjects())
            objects += (objects.empty() ? "" : " ") + std::to_string(object->GetType()) +
                       (dynamic_cast<TInteriorObject*>(object.get()) ? "d" : "");
        seen.push_back(objects);
        const TWorldEnvironment* environment = TAppLevelSession::Get()->GetWorldEnvironment();
        seen.push_back("scenery: " + std::to_string(environment->GetShipHolder()->GetObjects().size()) + " ships, " +
                       std::to_string(environment->GetSeagullHolder()->GetObjects().size()) + " seagulls");
        seen.push_back("lid " + std::to_string(BinLid()->GetFrame()) + " of " + std::to_string(BinLid()->GetFrameCount()));
        gWorldNow += 16;
        SendMouseMove(50, 692);
        return true;
    });
    probe.steps.push_back([&seen] {
        seen.push_back("over the bin: lid " + std::to_string(BinLid()->GetFrame()));
        gWorldNow += 16;
        SendMouseMove(10, 10);
        return true;
    });
    probe.steps.push_back([&seen] {
        seen.push_back("away: lid " + std::to_string(BinLid()->GetFrame()));
        // Two items, then two visits to the bin in a row.
        Waiter().TakeItem(item::kSoda);
        Waiter().TakeItem(item::kFruit01);
        gWorldEvents.clear();
        gWorldNow += 16;
        SendClick(50, 692);
        return true;
    });
    probe.steps.push_back([] {
        gWorldNow += 16;
        SendClick(50, 692);
        SendMouseMove(10, 10);
        return true;
    });
    probe.steps.push_back([] {
        gWorldNow += 16;
        return Waiter().IsIdle() && !Waiter().GetTarget() && Find<TTrashBin>(kTrashBin)->GetTaskCount() == 0;
    });
    // The throw played to its last frame (the lid open) away from the pointer: the lid shuts.
    probe.steps.push_back([&seen] {
        gWorldNow += 16;
        if (BinLid()->IsAnimating(-1))
            return false;
        seen.push_back("after the throws: lid " + std::to_string(BinLid()->GetFrame()));
        return true;
    });
    probe.steps.push_back([&seen, &throws] {
        seen.push_back("bin: tray " + std::to_string(Waiter().GetTrayCount()) + ", " + std::to_string(throws) +
                       " throw, events " + std::to_string(gWorldEvents.size()));
        // A full tray at the soda stand: the bin pulses, and the stand's task stays "started".
        Waiter().TakeItem(item::kSoda);
        Waiter().TakeItem(item::kSoda);
        gWorldEvents.clear();
        gWorldNow += 16;
        SendClick(272, 640);
        SendMouseMove(10, 10);
        return true;
    });
    probe.steps.push_back([] {
        gWorldNow += 16;
        return Find<TTrashBin>(kTrashBin)->GetBlinkDirection() != 0;
    });
    probe.steps.push_back([&seen] {
        std::string events;
        for (const std::string& event : gWorldEvents)
            events += (events.empty() ? "" : " ") + event;
        seen.push_back("full tray: " + events + ", tray " + std::to_string(Waiter().GetTrayCount()));
        return true;
    });
    // A fresh fruit halfway through its 5 s: frame 4 of its 10. The ripe ones are picked (the
    // tray emptied first) until a slot grows a new one.
    static int32_t slot = -1;
    probe.steps.push_back([] {
        gWorldNow += 16;
        TTree* tree = Find<TTree>(kTree01);
        Waiter().ClearTray();
        tree->FinishTask();
        for (int32_t i = 0; i < tree->GetSlotCount(); ++i)
            if (const TFruit* fruit = tree->GetFruit(i); fruit && fruit->GetRemaining() > 2.5f)
                slot = i;
        return slot >= 0;
    });
    probe.steps.push_back([] {
        gWorldNow += 16;
        return Find<TTree>(kTree01)->GetFruit(slot)->GetRemaining() <= 2.5f;
    });
    probe.steps.push_back([&seen] {
        TSpriteSystemElement* growth = Find<TTree>(kTree01)->GetFruit(slot)->GetGraphics()->FindElement("fruit");
        seen.push_back("fruit: frame " + std::to_string(growth->GetFrame()) + " of " +
                       std::to_string(growth->GetFrameCount()));
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"29d 30d 31d 14 0 3 26d 5 6d 27d 10d 20d 21d 22d 28d 23d 24 24 25 25",
                                        "scenery: 2 ships, 3 seagulls", "lid 0 of 2", "over the bin: lid 1",
                                        "away: lid 0", "after the throws: lid 0", "bin: tray 0, 1 throw, events 8",
                                        "full tray: 3:0 3:1 3:2, tray 2", "fruit: frame 4 of 10"}),
              seen);
    const std::string log = Log();
    for (const char* line : {"ERROR", "not found", "Warning: "})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(WorldLevelTest, TheDressedLevelIsDrawnBeforeTheFirstGuest) {
    Probe probe;
    probe.realDisplay = true;
    FrameCapture capture;
    qztest::Image frame;
    StartPlaying(probe);
    probe.steps.insert(probe.steps.begin(), [] {
        // What the level draws from the game's random numbers holds still between runs.
        TGlobals::GetInstance()->GetRandom().Seed(7);
        return true;
    });
    AddFrames(probe, 30);
    AddCapture(probe, capture, frame);
    EXPECT_EQ(0, Run(probe));
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_TRUE(qztest::MatchesReference(frame, QZ_GOLDEN_DIR, "level1_dressed"));
}

} // namespace worldleveltest
