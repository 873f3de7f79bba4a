// Stations in the running game, over fixture kinds built by the level session's station holder:
// clicks and pointer moves sent through the platform's window messages queue tasks and light the
// first station under the pointer; the waiter's arrivals (called as she will call them) take the
// tasks; the hints hear every step; locks, searches, pauses and done stations behave as the
// holder promises; and a station with three pointers and a half-filled bar is drawn on OpenGL and
// compared with a reviewed image.
#include "core/foundation/TXmlDocument.h"
#include "game/GameRun.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintStationEvent.h"
#include "game/core/data/game_tables.h"
#include "game/effects/sprites/TGraphics.h"
#include "game/world/FixtureStation.h"
#include "game/world/StationPointers.h"
#include "game/world/stations/TStationHolder.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <vector>

namespace stationsleveltest {

using namespace qzgametest;
using stationfixture::FixtureStation;
using OC50::TVec2;

// Level 1 of the sample builds the soda stand, tree 1, the tables of lines 1 and 2 and both
// monkey tables among its steps; the tables are the sample's own, side by side. The bin has no
// pointers.
constexpr const char* kStationConfigs = R"(<root>
  <k3 bbox="-40,-40;40,-40;40,40;-40,40" position="200,300" layer="10" control_pnt="soda"
      texture_progress_back="game/progress_back" texture_progress="game/progress"
      pos_progress_back="168,230" off_progress="-30,-4">
    <graphics holder_layer="0"><stand type="sprite_hl" texture="game/world01/items/soda01" hl_alpha="1"/></graphics>
    <pointers><p1 position="-30,-60" layer="1"/><p2 position="0,-60" layer="1"/><p3 position="30,-60" layer="3"/></pointers>
  </k3>
  <k5 bbox="-40,-40;40,-40;40,40;-40,40" position="700,300" layer="10">
    <graphics holder_layer="0"><tree type="sprite_hl" texture="game/world01/items/fruit01" hl_alpha="1"/></graphics>
  </k5>
  <k0 bbox="-40,-40;40,-40;40,40;-40,40" position="100,500" layer="10">
    <graphics holder_layer="0"><bin type="sprite_hl" texture="game/world01/items/money" hl_alpha="1"/></graphics>
  </k0>
</root>)";

// The game time in milliseconds once UseTestClock has run: the installed clock source only reads
// it and the steps add to it, so between two additions the game sees no time pass.
std::atomic<uint64_t> gStationsNow{0};
// Kept outside the session so that a test can still compare the events after Run has returned.
// TearDown empties it, or the next test would begin with this one's events.
std::vector<std::string> gStationEvents;
// The fixture stations are built from elements inside this document, so it lives at namespace
// scope, beyond any one session, and is filled before the game runs.
OC50::TXmlDocument gStationConfigs;

// Turns each station event into one line of text, "<kind>/<index> <state>", so that a whole run
// compares as a list of strings; events of other sources are dropped.
class StationEventRecorder : public THintEvents {
public:
    void OnObjectEvent(int32_t sourceKind, const void* record) override {
        // The record comes untyped, and the source kind is all that tells its type: the cast below
        // is valid only after this check.
        if (sourceKind != THintStationEvent::kSourceKind)
            return;
        const auto& event = *static_cast<const THintStationEvent*>(record);
        // Kind 3, index 0, state 1 gives "3/0 1". The suffix is added when either of the remaining
        // fields is set, so a station that fills them breaks the comparison without a check of its
        // own.
        gStationEvents.push_back(std::to_string(event.kind) + "/" + std::to_string(event.index) + " " +
                                 std::to_string(event.taskState) +
                                 (event.first || event.itemKind ? " (fields not 0)" : ""));
    }
};

// Lends its own recorder to the base class as the hint holder, so every level the game starts
// through the creator reports to gStationEvents.
class RecordedStationsSession : public TAppLevelSession {
public:
    RecordedStationsSession() { m_hintHolder = &m_recorder; }
    // The recorder is a member, gone before the base destructor runs; clearing the pointer here
    // keeps the base from reaching, or trying to release, an object it does not own.
    ~RecordedStationsSession() override { m_hintHolder = nullptr; }

private:
    StationEventRecorder m_recorder;
};

// Makes the three kinds the tests steer and answers null for the rest, which is why the tables
// remain the level's own. The configuration is looked up by number: kind 3 reads the element "k3".
TObject* MakeFixtureKind(int32_t kind, int32_t level, int32_t index, int32_t) {
    const TiXmlElement* root = gStationConfigs.RootElement();
    const std::string name = "k" + std::to_string(kind);
    switch (kind) {
    case kSodaBox:
        // The last argument is the item mask that FindStation is later asked about: 0x2 for the
        // stand and 0x10 for the tree share no bit, so a search for one cannot match the other.
        // The bin is given none.
        return new FixtureStation(kind, level, index, root->FirstChildElement(name.c_str()), 0x2);
    case kTree01:
        return new FixtureStation(kind, level, index, root->FirstChildElement(name.c_str()), 0x10);
    case kTrashBin:
        return new FixtureStation(kind, level, index, root->FirstChildElement(name.c_str()));
    default:
        return nullptr;
    }
}

class StationsLevelTest : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        gStationConfigs.Parse(kStationConfigs);
        // MakeFixtureKind uses the root without a check, so a configuration that does not parse
        // has to stop the test here, before the game runs.
        ASSERT_NE(nullptr, gStationConfigs.RootElement());
    }
    // The clock source and the kind maker are set through static calls and would outlast this
    // test; both are put back before the base fixture takes the game down.
    void TearDown() override {
        qzos::SetMonotonicSource({});
        TStationHolder::SetKindMaker(nullptr);
        gStationEvents.clear();
        GameRun::TearDown();
    }

    // Nothing is installed at the call itself: the hook does it during Run, before the level steps
    // build the session and its stations. Call this before Run.
    static void InstallFixtureKinds(Probe& probe) {
        probe.afterInit = [] {
            TLevelSession::SetCreator([]() -> TLevelSession* { return new RecordedStationsSession(); });
            TStationHolder::SetKindMaker(MakeFixtureKind);
        };
    }
    static void UseTestClock() {
        // The test's time starts from the real clock's present value, so the game sees no jump
        // when the source is swapped. The reading must come first, since afterwards MonotonicMs
        // returns this variable.
        gStationsNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gStationsNow.load(); });
    }
    // Into the level, its play started on the test's clock, the pointer over nothing.
    static void StartPlaying(Probe& probe) {
        AddLevelSteps(probe);
        // Runs after the level steps, so loading still goes by the real clock and only the play
        // goes by the test's.
        probe.steps.push_back([] {
            UseTestClock();
            LuaDo("SendGameMessage('gameplay')");
            SendMouseMove(10, 10);
            return true;
        });
    }
    // Asks the current session anew at each call; use it only inside steps, while a level exists.
    static TStationHolder& Stations() { return *TAppLevelSession::Get()->GetStationHolder(); }
    // The first listed object of the kind and index.
    static FixtureStation* Find(int32_t kind, int32_t index = 0) {
        // Null means either that nothing of the kind and index is listed or that the object found
        // is not a fixture station. The second test relies on the null to tell that the stand has
        // left the list.
        for (const auto& object : Stations().GetObjects())
            if (object->GetType() == kind && object->GetIndex() == index)
                return dynamic_cast<FixtureStation*>(object.get());
        return nullptr;
    }
    // The level's own table of the index.
    static TStation* FindTable(int32_t index) {
        // Casts to TStation because these tables do not come from MakeFixtureKind; Find would
        // return null for them.
        for (const auto& object : Stations().GetObjects())
            if (object->GetType() == kTable && object->GetIndex() == index)
                return dynamic_cast<TStation*>(object.get());
        return nullptr;
    }
    static bool Glows(const TStation* station) { return station->GetGraphics()->IsHighlighted(); }
    // Sends the input and moves the game's time on, so the next frame runs an update.
    static std::function<bool()> Input(std::function<void()> send) {
        // The step only sends; the frame after it handles the input. What the input did is
        // therefore read in the following step, never in the same one.
        return [send] {
            gStationsNow += 16;
            send();
            return true;
        };
    }
};

// Clicks and checks alternate, one step each, and the text gathered in `seen` is compared after
// the run, beside the events the hints heard.
TEST_F(StationsLevelTest, ClicksQueueTasksThatTheWaitersArrivalsTakeAndTheHintsHearEachStep) {
    Probe probe;
    InstallFixtureKinds(probe);
    std::vector<std::string> seen;
    StartPlaying(probe);
    // Four clicks on the stand with three pointers.
    for (int i = 0; i < 4; ++i) {
        // Step i looks at the result of click i, sent one step earlier; at i = 0 there is no click
        // yet to report.
        probe.steps.push_back([&seen, i] {
            if (i > 0)
                seen.push_back("click " + std::to_string(i) + ": " + std::to_string(Find(kSodaBox)->GetTaskCount()) +
                               " queued, " + std::to_string(ShownPointers(*Find(kSodaBox))) + " shown");
            return true;
        });
        // The stand's box reaches 40 px each way from (200,300), so it covers 160 to 240 by 260 to
        // 340, and (210,290) lies inside.
        probe.steps.push_back(Input([] { SendClick(210, 290); }));
    }
    probe.steps.push_back([&seen] {
        FixtureStation* soda = Find(kSodaBox);
        seen.push_back("click 4: " + std::to_string(soda->GetTaskCount()) + " queued, " +
                       std::to_string(ShownPointers(*soda)) + " shown");
        // The waiter arrives four times; the station finishes the first task.
        for (int i = 0; i < 4; ++i) {
            // A task leaves the queue when it is started, not when it is finished. From four
            // queued, the first arrival leaves three, so all three pointers still show; only the
            // second arrival hides one.
            soda->StartTask();
            seen.push_back("arrival " + std::to_string(i + 1) + ": " + std::to_string(soda->GetTaskCount()) +
                           " queued, " + std::to_string(ShownPointers(*soda)) + " shown");
            if (i == 0)
                soda->FinishTask();
        }
        // An arrival with nothing queued takes nothing.
        soda->StartTask();
        // The count stays at 0 instead of going below it, yet the hints hear states 1 and 2 for
        // this arrival too: that is the last "3/0 1", "3/0 2" pair in the expected events.
        seen.push_back("extra arrival: " + std::to_string(soda->GetTaskCount()) + " queued, " +
                       std::to_string(ShownPointers(*soda)) + " shown");
        // The bin has no pointers, yet counts its tasks.
        return true;
    });
    probe.steps.push_back(Input([] { SendClick(100, 500); }));
    probe.steps.push_back(Input([] { SendClick(100, 500); }));
    probe.steps.push_back([&seen] {
        FixtureStation* bin = Find(kTrashBin);
        seen.push_back("bin: " + std::to_string(bin->GetTaskCount()) + " queued, " +
                       std::to_string(bin->GetPointers().size()) + " pointers");
        // The table of index 1 (line 2) is started: it finishes at once.
        FindTable(1)->Enqueue();
        // State 3 follows 1 and 2 within this one call, while the stand reaches it only through
        // FinishTask.
        FindTable(1)->StartTask();
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"click 1: 1 queued, 1 shown", "click 2: 2 queued, 2 shown",
                                        "click 3: 3 queued, 3 shown", "click 4: 4 queued, 3 shown",
                                        "arrival 1: 3 queued, 3 shown", "arrival 2: 2 queued, 2 shown",
                                        "arrival 3: 1 queued, 1 shown", "arrival 4: 0 queued, 0 shown",
                                        "extra arrival: 0 queued, 0 shown", "bin: 2 queued, 0 pointers"}),
              seen);
    // In order: four clicks (state 0), the first arrival with its finish (1, 2, 3), three more
    // arrivals and the extra one (1, 2 each), two clicks on the bin, and the table's 0 to 3. That
    // makes 21 events.
    EXPECT_EQ((std::vector<std::string>{"3/0 0", "3/0 0", "3/0 0", "3/0 0", "3/0 1", "3/0 2", "3/0 3", "3/0 1",
                                        "3/0 2", "3/0 1", "3/0 2", "3/0 1", "3/0 2", "3/0 1", "3/0 2", "0/0 0",
                                        "0/0 0", "24/1 0", "24/1 1", "24/1 2", "24/1 3"}),
              gStationEvents);
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// One run carries all the cases, and each builds on the state the last one left: locks, pointer
// place and the removed stand carry over, so the steps cannot be reordered freely.
TEST_F(StationsLevelTest, TheFirstStationUnderThePointerGlowsAndLocksSearchesPausesAndDoneStationsHold) {
    Probe probe;
    InstallFixtureKinds(probe);
    std::vector<std::string> seen;
    int treeUpdates = 0;
    StartPlaying(probe);
    // Over the first table.
    probe.steps.push_back(Input([] { SendMouseMove(260, 392); }));
    probe.steps.push_back([&seen] {
        TStation* first = FindTable(0);
        TStation* second = FindTable(1);
        // Each condition adds its own words, so a failed comparison shows which part did not hold.
        seen.push_back(std::string("tables: ") + (Stations().GetHoveredStation() == first ? "first hovered" : "?") +
                       (Glows(first) ? ", first glows" : "") + (Glows(second) ? ", second glows" : ""));
        return true;
    });
    // On to the stand: the tables go dark.
    probe.steps.push_back(Input([] { SendMouseMove(200, 300); }));
    probe.steps.push_back([&seen] {
        seen.push_back(std::string("stand: ") + (Glows(Find(kSodaBox)) ? "glows" : "dark") +
                       (Glows(FindTable(0)) || Glows(FindTable(1)) ? ", a table glows" : ", tables dark"));
        // Every table locked by kind; kind 34 locks nothing listed.
        Stations().LockStation(kTable, TStationHolder::kAnyIndex);
        Stations().LockStation(TStationHolder::kAnyKind, TStationHolder::kAnyIndex);
        // The soda stand stays unlocked although the second call named any kind: for locking, that
        // value is a kind like the others and not a wildcard, unlike in FindStation below.
        seen.push_back(std::string("locks: ") + (FindTable(0)->IsLocked() ? "T0" : "") +
                       (FindTable(1)->IsLocked() ? " T1" : "") + (Find(kSodaBox)->IsLocked() ? " soda" : ""));
        return true;
    });
    probe.steps.push_back(Input([] { SendClick(440, 392); }));
    probe.steps.push_back([&seen] {
        // The click lands on table 1, but a locked station neither takes the task nor counts as
        // hovered.
        seen.push_back("locked click: " + std::to_string(FindTable(0)->GetTaskCount()) + " " +
                       std::to_string(FindTable(1)->GetTaskCount()) +
                       (Stations().GetHoveredStation() ? ", hovered" : ", none hovered"));
        // The lock was set for every index at once, but it can be lifted for one: the same click
        // now queues on table 1 while table 0 stays locked.
        Stations().UnlockStation(kTable, 1);
        return true;
    });
    probe.steps.push_back(Input([] { SendClick(440, 392); }));
    probe.steps.push_back([&seen] {
        seen.push_back("index 1 unlocked: " + std::to_string(FindTable(0)->GetTaskCount()) + " " +
                       std::to_string(FindTable(1)->GetTaskCount()));
        TStationHolder& s = Stations();
        const int32_t soda = 0x2, fruit = 0x10;
        // Three of the six searches succeed. Index 1 of the stand does not exist, the tables do
        // not give soda, and the tree's 0x10 does not meet 0x2; kind 34 and index -1 match
        // anything.
        seen.push_back(std::string("find:") + (s.FindStation(34, -1, soda) ? " any-soda" : "") +
                       (s.FindStation(kSodaBox, 0, soda) ? " 3/0-soda" : "") +
                       (s.FindStation(kSodaBox, 1, soda) ? " 3/1-soda" : "") +
                       (s.FindStation(kTable, -1, soda) ? " tables-soda" : "") +
                       (s.FindStation(34, -1, fruit) ? " any-fruit" : "") +
                       (s.FindStation(kTree01, -1, soda) ? " tree-soda" : ""));
        // A full tray at the tree: the level's bin blinks.
        Find(kTree01)->SignalTrayFull();
        seen.push_back("bin blinks " + std::to_string(Find(kTrashBin)->blinks));
        // The stand is done at its next update; the walk goes on to the tree in that frame.
        Find(kSodaBox)->doneAtUpdate = Find(kSodaBox)->updates + 1;
        return true;
    });
    // The count is taken in the step just before time moves. The clock stands still in between, so
    // exactly one update separates it from the check, hence "tree +1".
    probe.steps.push_back([&treeUpdates] {
        treeUpdates = Find(kTree01)->updates;
        return true;
    });
    probe.steps.push_back(Input([] { SendMouseMove(200, 300); }));
    probe.steps.push_back([&seen, &treeUpdates] {
        // The pointer rests where the stand was, so "none hovered" shows that the holder does not
        // go on pointing at a station it has removed.
        seen.push_back(std::string("done: ") + (Find(kSodaBox) ? "stand listed" : "stand gone") + ", tree +" +
                       std::to_string(Find(kTree01)->updates - treeUpdates) +
                       (Stations().GetHoveredStation() ? ", hovered" : ", none hovered"));
        TAppLevelSession::Get()->SetPaused(true);
        treeUpdates = Find(kTree01)->updates;
        return true;
    });
    probe.steps.push_back(Input([] { SendMouseMove(700, 300); }));
    // In a pause the stations get no updates, even though Input moved the time on, but the pointer
    // still lights the one beneath it.
    probe.steps.push_back([&seen, &treeUpdates] {
        seen.push_back(std::string("paused: tree +") + std::to_string(Find(kTree01)->updates - treeUpdates) +
                       (Glows(Find(kTree01)) ? ", tree glows" : ""));
        TAppLevelSession::Get()->SetPaused(false);
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"tables: first hovered, first glows", "stand: glows, tables dark",
                                        "locks: T0 T1", "locked click: 0 0, none hovered", "index 1 unlocked: 0 1",
                                        "find: any-soda 3/0-soda any-fruit", "bin blinks 1",
                                        "done: stand gone, tree +1, none hovered", "paused: tree +0, tree glows"}),
              seen);
}

// Needs no play and no clock: position and layer act on the sprites at once, so everything is set
// and read within a single step.
TEST_F(StationsLevelTest, PointersFollowTheStationTheBarStaysAndLayersSaturate) {
    Probe probe;
    InstallFixtureKinds(probe);
    std::vector<std::string> seen;
    AddLevelSteps(probe);
    probe.steps.push_back([&seen] {
        FixtureStation* soda = Find(kSodaBox);
        const auto describe = [soda] {
            std::string text;
            for (const auto& pointer : soda->GetPointers()) {
                // The matrix's third row holds the translation, so this reads where the sprite
                // will be drawn rather than what the station believes.
                const auto& m = pointer->GetSprite()->GetDrawSpec().matrix;
                text += std::to_string(int(m[2].x)) + "," + std::to_string(int(m[2].y)) + "@" +
                        std::to_string(pointer->GetSprite()->GetLayer()) + " ";
            }
            const auto& bar = soda->GetProgressBack()->GetDrawSpec().matrix;
            return text + "bar " + std::to_string(int(bar[2].x)) + "," + std::to_string(int(bar[2].y)) + "@" +
                   std::to_string(soda->GetProgressBack()->GetLayer());
        };
        // At the start the first pointer is at (200,300) + (-30,-60) = (170,240) on layer 10 + 1 =
        // 11, and the bar is at its configured (168,230) on layer 10 + 2 = 12.
        seen.push_back(describe());
        // The pointers' offsets are relative to the station, so the first moves to (370,40); the
        // bar's place is absolute and does not change.
        soda->SetPosition(TVec2(400, 100));
        // Adding 1, 2 or 3 to this would overflow, so each part is held at 2147483647.
        soda->SetLayer(INT32_MAX);
        seen.push_back(describe());
        // At the low end the positive offsets still fit: -2147483648 + 1 = -2147483647, and the
        // third pointer gets -2147483645.
        soda->SetLayer(INT32_MIN);
        seen.push_back(describe());
        return true;
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ((std::vector<std::string>{"170,240@11 200,240@11 230,240@13 bar 168,230@12",
                                        "370,40@2147483647 400,40@2147483647 430,40@2147483647 bar 168,230@2147483647",
                                        "370,40@-2147483647 400,40@-2147483647 430,40@-2147483645 bar 168,230@-2147483646"}),
              seen);
}

TEST_F(StationsLevelTest, AStationWithThreePointersAndAHalfFilledBarIsDrawnOverTheLevel) {
    Probe probe;
    // The picture is taken from what OpenGL really draws, so this run needs a real display.
    probe.realDisplay = true;
    InstallFixtureKinds(probe);
    FrameCapture capture;
    qztest::Image frame;
    StartPlaying(probe);
    // Three tasks queued as the clicks queue them (a click's own sparkle would cover the stand).
    probe.steps.push_back(Input([] {
        // Three tasks light all three pointers. Queueing them within Input gives the next frame an
        // update before the capture begins.
        for (int i = 0; i < 3; ++i)
            Find(kSodaBox)->Enqueue();
        Find(kSodaBox)->ShowProgress(0.5f, true);
    }));
    probe.steps.push_back([&] {
        capture.Start();
        return true;
    });
    probe.steps.push_back([&] { return capture.Take(frame); });
    EXPECT_EQ(0, Run(probe));
    // Stops here if no frame of the expected width was taken, before a part of it is cut out and
    // compared.
    ASSERT_EQ(frame.width, 1024u);
    // The top left 512 by 400 px hold the stand around (200,300) with its pointers and bar, and
    // leave out the tree at x = 700 and the bin at y = 500.
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(frame, 512, 400), QZ_GOLDEN_DIR, "station_pointers_progress"));
}

} // namespace stationsleveltest
