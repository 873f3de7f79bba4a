// The window manager: the modal stack with its root, focus, the windows on top, deferred
// destruction and what happens to messages for windows on their way out.
#include "core/windows/TWindowManager.h"

#include <gtest/gtest.h>

#include "core/foundation/TClock.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/ManagerTestSupport.h"

using namespace OC50;
using qztest::CountedMessage;
using qztest::Journal;
using qztest::Only;
using qztest::Probe;

namespace {

// The caller gets a bare pointer, which the tests hand to PushModal. No size is set, so a pushed
// dialog takes the size of the modal below it.
TModalWindow* Dialog(const char* name) {
    auto* dialog = new TModalWindow();
    dialog->SetName(name);
    return dialog;
}

// Whether the clock stands still (pausing leaves it paused, which the tests do not mind).
bool IsPaused(TModalWindow* modal) {
    return modal->GetClock()->Pause();
}

} // namespace

// Three ways to remove the root are tried in turn: a plain pop, a pop by name and a deferred
// destruction. The root outlasts them all, and only Shutdown empties the stack.
TEST(WindowManagerTest, TheRootScreenStaysOnTheStackUntilShutdown) {
    qztest::LogCapture log;
    qztest::ScreenWorld world;
    TWindowManager& manager = world.manager;

    manager.PopModal();
    EXPECT_EQ(manager.GetTopModal(), world.screen);
    EXPECT_TRUE(log.Contains("Warning: PopModal leaves the root window"));

    // Closing "everything" by the root's name closes the dialogs and keeps the screen.
    manager.PushModal(Dialog("first"));
    manager.PushModal(Dialog("second"));
    manager.DoPopModal("_screen_");
    EXPECT_EQ(manager.GetTopModal(), world.screen);
    EXPECT_EQ(manager.GetFocus(), world.screen);
    EXPECT_EQ(manager.GetRootWindow(), world.screen);

    manager.SafeDestroyWindow(world.screen);
    // The refusal happens when the window is handed over: the root never enters the queue. Running
    // the safe point afterwards shows that nothing was left behind to delete it later.
    EXPECT_FALSE(manager.IsPendingDestruction(world.screen));
    manager.DeletePendingWindows();
    EXPECT_EQ(manager.GetTopModal(), world.screen);

    manager.Shutdown();
    EXPECT_EQ(manager.GetTopModal(), nullptr);
    EXPECT_EQ(manager.GetRootWindow(), nullptr);
}

TEST(WindowManagerTest, APushedModalHangsUnderTheOldTopAndPoppingGivesTheFocusBack) {
    qztest::ManualTime time;
    // Declared before the world, so it is destroyed after it: probes still in the window tree
    // write to the journal while they are being deleted.
    Journal journal;
    qztest::ScreenWorld world;
    TWindowManager& manager = world.manager;
    auto* field = new Probe(journal, "field", TRect(0, 0, 10, 10));
    world.screen->AddChild(field, false);
    world.screen->SetDefaultFocus(field);
    ASSERT_EQ(manager.GetFocus(), field);
    auto* hovered = new Probe(journal, "hovered", TRect(20, 20, 40, 40));
    world.screen->AddChild(hovered, false);
    hovered->TrackMouse(true);
    // The clock has to run before the push. Otherwise the pause found further down could be an old
    // one and would prove nothing about PushModal.
    world.screen->GetClock()->Resume();

    journal.clear();
    TModalWindow* dialog = Dialog("dialog");
    manager.PushModal(dialog);
    EXPECT_EQ(dialog->GetParent(), world.screen);
    EXPECT_EQ(manager.GetTopModal(), dialog);
    EXPECT_EQ(manager.GetFocus(), dialog);
    EXPECT_EQ(dialog->GetRect(), TRect(0, 0, 800, 600));
    // The windows under the new layer hear that the pointer left them but stay tracked.
    EXPECT_EQ(Only(journal, "leave"), std::vector<std::string>{"hovered"});
    EXPECT_TRUE(world.screen->IsTracked(hovered));
    EXPECT_TRUE(IsPaused(world.screen));
    world.screen->GetClock()->Resume();
    // IsPaused has itself called Pause, so the clock is resumed and paused once more. It goes into
    // the pop paused, which the time checks below rely on.
    world.screen->GetClock()->Pause();

    manager.PopModal();
    EXPECT_EQ(manager.GetTopModal(), world.screen);
    EXPECT_EQ(manager.GetFocus(), field) << "the root passes the focus to its default focus window";
    EXPECT_TRUE(manager.IsPendingDestruction(dialog));
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_TRUE(manager.IsStackChanged());
    // Time moves once before the reading and once after it. A clock that the pop had set running
    // would differ by 100 between the two readings.
    time.now += 100;
    const uint32_t before = world.screen->GetClock()->GetTime();
    time.now += 100;
    EXPECT_EQ(world.screen->GetClock()->GetTime(), before) << "a plain pop leaves the uncovered clock paused";

    manager.DoPopModal("no such dialog");
    time.now += 100;
    // Only the last step counts. The 100 that passed between the first reading and the resume is
    // not made up, or the result would be before + 200.
    EXPECT_EQ(world.screen->GetClock()->GetTime(), before + 100) << "DoPopModal resumes it even without a match";
    manager.DeletePendingWindows();
}

// The width alone decides. With 0x50 the height of 50 is thrown away and the dialog becomes
// 800x600, while 300x0 keeps its zero height.
TEST(WindowManagerTest, AModalWithoutWidthTakesItsParentsSize) {
    struct Case {
        int width, height;
        TRect expected;
    };
    const Case cases[] = {
        {0, 0, TRect(0, 0, 800, 600)},
        {0, 50, TRect(0, 0, 800, 600)},
        {300, 0, TRect(0, 0, 300, 0)},
        {300, 200, TRect(0, 0, 300, 200)},
    };
    for (const Case& c : cases) {
        // Each row needs its own world. In a shared one the next dialog would hang under the
        // previous dialog and take that one's size instead of the screen's 800x600.
        qztest::ScreenWorld world;
        TModalWindow* dialog = Dialog("d");
        dialog->SetSize(c.width, c.height);
        world.manager.PushModal(dialog);
        EXPECT_EQ(dialog->GetRect(), c.expected) << c.width << "x" << c.height;
    }
}

TEST(WindowManagerTest, DoPopModalPopsDownToTheNamedModal) {
    struct Case {
        std::string name;  // "#first" stands for the first dialog's identity text
        size_t popped;
    };
    // The named modal goes too, along with all those above it: "second" takes "third" with it and
    // makes 2. A name that matches nothing pops nothing.
    const Case cases[] = {{"third", 1}, {"second", 2}, {"#first", 3}, {"nobody", 0}, {"", 0}};
    for (const Case& c : cases) {
        Journal journal;
        qztest::ScreenWorld world;
        TModalWindow* first = Dialog("first");
        world.manager.PushModal(first);
        world.manager.PushModal(Dialog("second"));
        world.manager.PushModal(Dialog("third"));
        // The identity text is known only once the window exists, so the table holds a placeholder
        // that is replaced here.
        const TString name = c.name == "#first" ? first->GetIdString() : TString(c.name.c_str());
        world.manager.DoPopModal(name);
        size_t depth = 0;
        // Each modal is a child of the one it covered, so the length of the parent chain is the
        // stack depth. It starts at 4, the screen and three dialogs; popping to "second" leaves
        // the screen and "first", and 4 - 2 gives 2.
        for (TWindow* w = world.manager.GetTopModal(); w; w = w->GetParent()) ++depth;
        EXPECT_EQ(4 - depth, c.popped) << c.name;
        world.manager.DeletePendingWindows();
    }
}

TEST(WindowManagerTest, SetFocusCallsTheWindowAgainAndAnswersWhetherItMoved) {
    Journal journal;
    qztest::ScreenWorld world;
    auto* field = new Probe(journal, "field");
    world.screen->AddChild(field, false);
    EXPECT_TRUE(world.manager.SetFocus(field));
    // False means only that the focus was there already. The window is still called, hence the two
    // "focus" entries below.
    EXPECT_FALSE(world.manager.SetFocus(field));
    EXPECT_EQ(Only(journal, "focus"), (std::vector<std::string>{"field", "field"}));
    EXPECT_TRUE(world.manager.SetFocus(nullptr));
    EXPECT_EQ(world.manager.GetFocus(), nullptr);
}

TEST(WindowManagerTest, QueuedWindowsLiveUntilTheSafePointAndDieOnce) {
    qztest::LogCapture log;
    Journal journal;
    qztest::ScreenWorld world;
    TModalWindow* dialog = Dialog("dialog");
    world.manager.PushModal(dialog);
    auto* panel = new Probe(journal, "panel");
    auto* leaf = new Probe(journal, "leaf");
    dialog->AddChild(panel, false);
    panel->AddChild(leaf, false);

    // Handed over while still in its parent: it leaves the parent, which would delete it again.
    world.manager.SafeDestroyWindow(panel);
    // The second call must only warn. A second entry in the queue would delete the panel twice at
    // the safe point.
    world.manager.SafeDestroyWindow(panel);
    EXPECT_FALSE(dialog->HasChild(panel));
    EXPECT_EQ(panel->GetParent(), nullptr);
    EXPECT_TRUE(Only(journal, "deleted").empty());
    EXPECT_TRUE(log.Contains("Warning:: Calling SafeDestroyWindow twice on the same window["));
    EXPECT_TRUE(log.Contains(":panel]"));

    world.manager.DeletePendingWindows();
    // Only the panel was queued. The leaf dies as its child, after the panel's own entry is
    // written.
    EXPECT_EQ(Only(journal, "deleted"), (std::vector<std::string>{"panel", "leaf"}));
    world.manager.DeletePendingWindows();
    EXPECT_EQ(Only(journal, "deleted").size(), 2u);
}

TEST(WindowManagerTest, MessagesForWindowsOnTheirWayOutNeverReachThem) {
    qztest::LogCapture log;
    Journal journal;
    qztest::ScreenWorld world;
    TModalWindow* dialog = Dialog("dialog");
    world.manager.PushModal(dialog);
    auto* focus = new Probe(journal, "focus");
    auto* panel = new Probe(journal, "panel");
    auto* leaf = new Probe(journal, "leaf");
    dialog->AddChild(focus, false);
    dialog->AddChild(panel, false);
    panel->AddChild(leaf, false);
    world.manager.SetFocus(focus);
    focus->handleMessages = true;
    // Counts messages as they are destroyed, so a dropped message shows at once and a queued one
    // only after delivery.
    int deaths = 0;

    // Queued before the destruction: it loses its target and goes to the focus window.
    world.manager.PostMessage(new CountedMessage(deaths, leaf));
    dialog->RemoveChild(panel);
    world.manager.SafeDestroyWindow(panel);
    // Sent after it: dropped at once.
    world.manager.PostMessage(new CountedMessage(deaths, leaf));
    world.manager.PostMessage(new CountedMessage(deaths, panel));
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(log.Contains("which is being destroyed, is dropped"));
    EXPECT_EQ(world.manager.GetQueuedMessageCount(), 1u);

    // The window is deleted before the queue is delivered.
    world.manager.DeletePendingWindows();
    // The leaf's memory is gone by now, so the waiting message can be delivered only because its
    // target was cleared when the panel was queued.
    world.manager.DeliverMessages();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(Only(journal, "message"), std::vector<std::string>{"focus"});

    // A window deleted by other hands while a message for it waits.
    auto* loose = new Probe(journal, "loose");
    dialog->AddChild(loose, false);
    world.manager.PostMessage(new CountedMessage(deaths, loose));
    // RemoveChild does not delete, so the test does it directly, without SafeDestroyWindow. The
    // waiting message must still lose its target and go to the focus window.
    dialog->RemoveChild(loose);
    delete loose;
    world.manager.DeliverMessages();
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(Only(journal, "message"), (std::vector<std::string>{"focus", "focus"}));
}

TEST(WindowManagerTest, WindowsOnTopBelongToTheManager) {
    Journal journal;
    {
        qztest::ScreenWorld world;
        auto* cursor = new Probe(journal, "cursor");
        auto* console = new Probe(journal, "console");
        auto* refuser = new Probe(journal, "refuser");
        refuser->attach = false;
        EXPECT_TRUE(world.manager.AddTopWindow(cursor));
        EXPECT_TRUE(world.manager.AddTopWindow(console));
        EXPECT_TRUE(world.manager.AddTopWindow(console));  // listed once: deleted once
        EXPECT_FALSE(world.manager.AddTopWindow(refuser));  // its answer, but it is on the list
        EXPECT_TRUE(world.manager.IsTopWindow(refuser));

        // Removing a window gives it back to the caller, who has to delete it. A second removal
        // finds nothing and answers false.
        EXPECT_TRUE(world.manager.RemoveTopWindow(refuser));
        EXPECT_FALSE(world.manager.RemoveTopWindow(refuser));
        delete refuser;

        // Deleted by other hands, a window leaves the list.
        delete cursor;
        EXPECT_FALSE(world.manager.IsTopWindow(cursor));
        // Drops the entries of the refuser and the cursor, which the test deleted itself. What
        // follows comes from the world's teardown alone.
        journal.clear();
    }
    EXPECT_EQ(Only(journal, "deleted"), std::vector<std::string>{"console"});
}

TEST(WindowManagerTest, TheScriptGetsTheManagersLuaFunctionsAndAContextWindow) {
    TWindowScript script;
    qztest::ScreenWorld world;
    TWindowManager& manager = world.manager;
    manager.SetScript(&script);
    manager.PushModal(Dialog("options"));
    manager.PushModal(Dialog("confirm"));

    manager.DoLuaString(nullptr, "SetTopModalOnly(true)");
    EXPECT_TRUE(manager.IsTopModalOnly());
    // Both dialogs go, "confirm" because it lies above "options", and the screen is on top again.
    manager.DoLuaString(nullptr, "DoPopModal('options')");
    EXPECT_EQ(manager.GetTopModal(), world.screen);
    EXPECT_EQ(script.GetCurrentWindow(), world.screen) << "the script follows the top modal";

    // A lambda passed as a Lua C function cannot capture anything, so the script and the result
    // travel through statics.
    static TWindow* seen = nullptr;
    static TWindowScript* current = nullptr;
    current = &script;
    lua_register(script.GetOwnState(), "NoteCurrent", [](lua_State*) -> int {
        seen = current->GetCurrentWindow();
        return 0;
    });
    auto* panel = new TWindow();
    world.screen->AddChild(panel, false);
    // The panel is the current window only while this text runs. Afterwards the script is back at
    // the screen, the top modal.
    manager.DoLuaString(panel, "NoteCurrent()");
    EXPECT_EQ(seen, panel);
    EXPECT_EQ(script.GetCurrentWindow(), world.screen);

    manager.DeletePendingWindows();
    // The script is detached while it and the manager are both still alive, after the popped
    // dialogs have been deleted.
    manager.SetScript(nullptr);
}
