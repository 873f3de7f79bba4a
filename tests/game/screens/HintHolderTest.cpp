// The level's hint holder in a running session on a fixture level, stepped in frames of 100 ms,
// with the hint file the test writes: a level without one; events reaching only the first
// remaining condition while polled conditions are met in any order; a script without conditions
// shown and hidden in one step with both action lists run, the next one starting only after the
// fade-out; a level click dismissing a panel with a button, the finish actions running after its
// fade-out; the tutorials switched off (the hint goes, its finish actions run, everything is
// unlocked, the queue is dropped, and nothing comes back); a hint that waits at time-up stopped once
// the room is empty; a hint holding the clock let go after its bound.
#include "core/foundation/TPoint.h"
#include "game/app/TAppLevelSession.h"
#include "game/core/hints/THintEvents.h"
#include "game/core/hints/THintItemEvent.h"
#include "game/core/hints/THintWaiterEvent.h"
#include "game/core/level/TTaskHolder.h"
#include "game/core/data/game_tables.h"
#include "game/screens/hints/THintHolder.h"
#include "game/screens/hints/THintScript.h"
#include "game/screens/hints/TPanelHint.h"
#include "game/world/LevelPlayFixture.h"
#include "game/world/characters/TCharacterHolder.h"
#include "game/world/items/TItem.h"
#include "game/world/items/TItemHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hintholdertest {

using qzgametest::LevelPlayFixture;

// Quick fades: a tenth of a second in, two tenths out.
constexpr const char* kHolderLook = "<panel_hint button_pos='-60,18' fade_in_delay='0.1' fade_out_delay='0.2'/>";
// A level no table of hint names knows: its file's scripts are taken by any name.
constexpr const char* kHolderLevel = "<levels><level7 goal='100' expert='150' level_time='60'/></levels>";
constexpr const char* kHolderHints = "config/hints/level07.xml";

class HintHolderTest : public LevelPlayFixture {
protected:
    void SetUp() override {
        LevelPlayFixture::SetUp();
        Add("config/game_ui/panel_hint.xml", kHolderLook);
        Mount();
        ReadConfiguration();
    }
    void TearDown() override {
        EndLevelPlay();
        LevelPlayFixture::TearDown();
    }
    // The level with that hint file (none for an empty text), from its start.
    TAppLevelSession& StartLevel(const std::string& hints) {
        if (!hints.empty()) {
            Add(kHolderHints, hints);
            Mount();
            ReadConfiguration();
        }
        SetLevelFile(kHolderLevel);
        StoreLevelNumber(7);
        TLevelSession::SetCreator(&TAppLevelSession::Make);
        TLevelSession::Create();
        return *TAppLevelSession::Get();
    }
    static THintHolder& Hints() { return *TAppLevelSession::Get()->GetHints(); }
    static THintScript* Script() { return Hints().GetCurrent(); }
    static TPanelHint* Panel() { return Script() ? Script()->GetPanel() : nullptr; }
    // As the world's objects send them: through the session's hint interface.
    static void SendWaiter(int32_t item) {
        const THintWaiterEvent event(0, item);
        TAppLevelSession::Get()->GetHintHolder()->OnObjectEvent(THintWaiterEvent::kSourceKind, &event);
    }
    static void SendItem(int32_t state) {
        const THintItemEvent event(0, item::kSoda, state);
        TAppLevelSession::Get()->GetHintHolder()->OnObjectEvent(THintItemEvent::kSourceKind, &event);
    }
    static void SendTaskCompleted() { TAppLevelSession::Get()->GetHintHolder()->OnObjectEvent(6, nullptr); }
    static TCharacterHolder& Characters() { return *TAppLevelSession::Get()->GetCharacterHolder(); }
    static TTaskHolder& Tasks() { return *TAppLevelSession::Get()->GetTaskHolder(); }
};

TEST_F(HintHolderTest, ALevelWithoutAHintFileRunsWithoutHints) {
    TAppLevelSession& session = StartLevel("");
    for (int frame = 0; frame < 20; ++frame) {
        Step();
        ASSERT_FALSE(Hints().HasActiveHint());
        ASSERT_TRUE(Hints().IsQueueEmpty());
        ASSERT_FALSE(session.IsHintShown());
        ASSERT_TRUE(session.IsHintQueueEmpty());
    }
}

// A file of thousands of scripts queues as many as the screens' tutorials keep, with one line.
TEST_F(HintHolderTest, AFileOfThousandsOfScriptsQueuesSixtyFourWithAWarning) {
    WatchWarnings({"Warning: config/hints/level07.xml: root/s"});
    std::string file = "<root>";
    for (int i = 1; i <= 5000; ++i)
        file += "<s" + std::to_string(i) + "/>";
    StartLevel(file + "</root>");
    EXPECT_EQ(64u, Hints().GetQueueSize());
    EXPECT_EQ(std::vector<std::string>{"Warning: config/hints/level07.xml: root/s65 <s65/>: more than 64 hints; this one "
                                       "and the rest are left out"},
              m_warnings);
}

// An event goes to the first remaining condition of the list the script waits on, so event
// conditions are met in file order; a polled one is met wherever it stands.
TEST_F(HintHolderTest, EventsReachOnlyTheFirstRemainingConditionPolledOnesAnyOrder) {
    StartLevel("<root><first>"
               "<start_conditions><waiter item='fruit01'/><task_completed/></start_conditions>"
               "<finish_conditions><item state='collected'/><time delay='0.3'/></finish_conditions>"
               "</first></root>");
    EXPECT_EQ(1u, Hints().GetQueueSize());
    EXPECT_FALSE(Hints().HasActiveHint());
    Step();
    ASSERT_NE(nullptr, Script()) << "current from its first frame, waiting to start";
    EXPECT_TRUE(Hints().IsQueueEmpty());
    auto seen = [] {
        return "state " + std::to_string(Script()->GetState()) + ", start " +
               std::to_string(Script()->GetStartConditions().size()) + ", finish " +
               std::to_string(Script()->GetFinishConditions().size());
    };
    SendTaskCompleted();
    Step();
    EXPECT_EQ("state 0, start 2, finish 2", seen()) << "a task done, second in the list";
    SendWaiter(item::kSoda);
    Step();
    EXPECT_EQ("state 0, start 2, finish 2", seen()) << "the waiter with another item";
    SendWaiter(item::kFruit01);
    Step();
    EXPECT_EQ("state 0, start 1, finish 2", seen());
    SendTaskCompleted();
    Step();
    EXPECT_EQ("state 1, start 0, finish 2", seen());
    EXPECT_EQ(TPanelHint::kFadingIn, Panel()->GetState());
    Step(3);
    EXPECT_EQ("state 1, start 0, finish 1", seen()) << "the delay behind the item condition";
    SendItem(TItem::kProduced);
    Step();
    EXPECT_EQ("state 1, start 0, finish 1", seen());
    SendItem(TItem::kCollected);
    Step();
    EXPECT_EQ("state 2, start 0, finish 0", seen());
    EXPECT_EQ(TPanelHint::kFadingOut, Panel()->GetState());
    EXPECT_NE(-1, FramesUntil([] { return !Hints().HasActiveHint(); }, 5));
}

// A script without conditions shows and hides its panel in the step after it became current,
// its start and finish actions both run then; the next script starts once that panel is gone.
TEST_F(HintHolderTest, AScriptWithoutConditionsRunsBothActionListsInOneStep) {
    StartLevel("<root>"
               "<quick><start_actions><lock_all_items/></start_actions>"
               "<finish_actions><set_timer time='33'/></finish_actions></quick>"
               "<second><start_actions><lock_customers/></start_actions>"
               "<finish_conditions><waiter/></finish_conditions></second>"
               "</root>");
    Step();
    const THintScript* quick = Script();
    ASSERT_NE(nullptr, quick);
    EXPECT_EQ(THintScript::kWaiting, quick->GetState());
    Step();
    ASSERT_EQ(quick, Script());
    EXPECT_EQ(THintScript::kFinished, quick->GetState());
    EXPECT_EQ(TPanelHint::kFadingOut, Panel()->GetState());
    EXPECT_TRUE(TAppLevelSession::Get()->GetItemHolder()->IsLocked()) << "start actions";
    EXPECT_NEAR(33.0f - 0.1f, Tasks().GetTimeLeft(), 1e-3f) << "finish actions, then a frame of the clock";
    EXPECT_EQ(1u, Hints().GetQueueSize());
    int frames = 0;
    while (Script() == quick && frames < 20) {
        EXPECT_FALSE(Characters().AreCustomersHeld()) << "the second script waits for the fade-out";
        Step();
        ++frames;
    }
    // Hidden during its fade-in, at the opacity it had reached: none, so no fade-out to wait for.
    EXPECT_EQ(1, frames);
    ASSERT_NE(nullptr, Script());
    EXPECT_TRUE(Hints().IsQueueEmpty());
    Step();
    EXPECT_TRUE(Characters().AreCustomersHeld());
}

// Any click of the level dismisses a shown panel with a button and goes no further; the finish
// actions run once it has faded out, though the finish conditions were never met.
TEST_F(HintHolderTest, ALevelClickDismissesAPanelWithAButtonItsFinishActionsRunAfterTheFadeOut) {
    TAppLevelSession& session = StartLevel(
        "<root><ask><panel position='300,200'><button/></panel>"
        "<start_actions><lock_customers/></start_actions>"
        "<finish_conditions><waiter item='fruit01'/></finish_conditions>"
        "<finish_actions><unlock_customers/></finish_actions></ask>"
        "<plain><finish_conditions><waiter/></finish_conditions></plain></root>");
    ASSERT_NE(-1, FramesUntil([] { return Panel() && Panel()->GetState() == TPanelHint::kShown; }, 10));
    const THintScript* ask = Script();
    EXPECT_TRUE(Characters().AreCustomersHeld());
    session.OnMouseDown(OC50::TPoint(900, 700));
    EXPECT_EQ(TPanelHint::kFadingOut, Panel()->GetState());
    EXPECT_FALSE(Panel()->HasButton());
    EXPECT_FALSE(Hints().ButtonClick()) << "no button left to dismiss";
    Step();
    EXPECT_TRUE(Characters().AreCustomersHeld()) << "during the fade-out";
    EXPECT_NE(-1, FramesUntil([ask] { return Script() != ask; }, 5)) << "the rest of the 0.2 s fade-out";
    EXPECT_FALSE(Characters().AreCustomersHeld());
    // The next script's panel has no button: clicks pass it.
    ASSERT_NE(-1, FramesUntil([] { return Panel() && Panel()->GetState() == TPanelHint::kShown; }, 10));
    EXPECT_FALSE(Hints().ButtonClick());
    EXPECT_EQ(TPanelHint::kShown, Panel()->GetState());
}

// "tutorialsoff" 1: the running hint goes at once with its finish actions, whatever a hint may
// have locked is unlocked, the queue is dropped, and switching back brings nothing back.
TEST_F(HintHolderTest, TutorialsOffEndTheHintUnlockEverythingAndDropTheQueue) {
    TAppLevelSession& session = StartLevel(
        "<root><one><panel><button/></panel>"
        "<start_actions><lock_customers/><lock_timer/><lock_all_items/></start_actions>"
        "<finish_conditions><waiter/></finish_conditions>"
        "<finish_actions><set_timer time='33'/></finish_actions></one><two/><three/></root>");
    Step(2);
    ASSERT_NE(nullptr, Script());
    EXPECT_EQ(THintScript::kRunning, Script()->GetState());
    EXPECT_TRUE(Characters().AreCustomersHeld() && Characters().AreMonkeysHeld() && Tasks().IsClockStopped() &&
                session.GetItemHolder()->IsLocked());
    EXPECT_EQ(2u, Hints().GetQueueSize());
    Prefs().SetInt("tutorialsoff", 1, -2, false);
    Step();
    EXPECT_EQ(nullptr, Script());
    EXPECT_TRUE(Hints().IsQueueEmpty());
    EXPECT_FALSE(session.IsHintShown());
    EXPECT_TRUE(session.IsHintQueueEmpty());
    EXPECT_FALSE(Characters().AreCustomersHeld());
    EXPECT_FALSE(Characters().AreMonkeysHeld());
    EXPECT_FALSE(Tasks().IsClockStopped());
    EXPECT_FALSE(session.GetItemHolder()->IsLocked());
    EXPECT_NEAR(33.0f - 0.1f, Tasks().GetTimeLeft(), 1e-3f) << "its finish actions ran";
    Prefs().SetInt("tutorialsoff", 0, -2, false);
    Step(5);
    EXPECT_FALSE(Hints().HasActiveHint());
    EXPECT_TRUE(Hints().IsQueueEmpty());
}

// A script whose conditions can no longer be met (it waits for its start, or for a fruit the
// waiter never picks) keeps the level open only while a guest is left: once the time is up and
// the room is empty the hints stop, unlock what they held, and the level ends. The level's
// dismissal stops them too.
TEST_F(HintHolderTest, AHintWaitingAtTimeUpStopsOnceTheRoomIsEmpty) {
    struct Row {
        const char* what;
        const char* hints;
    };
    const Row rows[] = {
        {"waits for its start", "<root><waits><start_conditions><waiter item='fruit02'/></start_conditions></waits></root>"},
        {"shown, locking and holding the guests",
         "<root><tree><panel label='x'/><start_actions><lock_all_objects/><lock_customers/></start_actions>"
         "<finish_conditions><waiter item='fruit01'/></finish_conditions></tree><next><panel/></next></root>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TAppLevelSession& session = StartLevel(row.hints);
        Step();
        ASSERT_TRUE(Hints().HasActiveHint());
        Tasks().SetTimeLeft(0.0f);
        EXPECT_EQ(1, FramesUntil([&session] { return session.HasLevelEnded(); }, 5));
        EXPECT_FALSE(session.IsHintShown());
        EXPECT_TRUE(Hints().IsQueueEmpty());
        EXPECT_FALSE(Characters().AreCustomersHeld());
        EXPECT_FALSE(session.GetItemHolder()->IsLocked());
    }
    // The developer's dismissal, before the time is up.
    TAppLevelSession& session =
        StartLevel("<root><waits><start_conditions><waiter item='fruit02'/></start_conditions></waits></root>");
    Step();
    ASSERT_TRUE(Hints().HasActiveHint());
    session.EndTime();
    EXPECT_FALSE(Hints().HasActiveHint());
    EXPECT_NE(-1, FramesUntil([&session] { return session.HasLevelEnded(); }, 5));
}

// A hint that stops the level's clock and is never met lets the clock go after its bound, named
// once; the level then runs out of time and ends.
TEST_F(HintHolderTest, AHintHoldingTheClockLetsItGoAfterItsBound) {
    TAppLevelSession& session = StartLevel("<root><hold><start_actions><lock_timer/></start_actions>"
                                           "<finish_conditions><waiter item='fruit02'/></finish_conditions></hold></root>");
    WatchWarnings({"Warning: config/hints/"});
    Step(2);
    ASSERT_TRUE(Tasks().IsClockStopped());
    const float held = Tasks().GetTimeLeft();
    const int frames = int(THintHolder::kMaxClockHoldSeconds / 0.1) + 2;
    Step(frames);
    EXPECT_FALSE(Tasks().IsClockStopped());
    EXPECT_LT(Tasks().GetTimeLeft(), held);
    ASSERT_EQ(1u, m_warnings.size());
    EXPECT_NE(std::string::npos, m_warnings[0].find("config/hints/level07.xml: a hint held the level's clock"))
        << m_warnings[0];
    EXPECT_NE(-1, FramesUntil([&session] { return session.HasLevelEnded(); }, 700));
}

} // namespace hintholdertest
