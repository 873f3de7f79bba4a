// The window tree: creation, child order, flags, search, messages, timers, drawing, the
// visitors and destruction.
#include "core/windows/TWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core/foundation/TClock.h"
#include "core/windows/TLayeredWindow.h"
#include "core/windows/TMessage.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowSpider.h"
#include "platform/os/os_clock.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/ManagerTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"

using namespace OC50;
using qztest::CountedMessage;
using qztest::Journal;
using qztest::Only;
using qztest::Probe;

namespace {

// Time that moves only when the test says so.
class ManualTime {
public:
    // The source is a lambda that captures this, so the object must outlive every clock that may
    // still read it. The timer test therefore declares it first, which makes it the last local to
    // be destroyed.
    ManualTime() {
        qzos::SetMonotonicSource([this] { return now.load(); });
    }
    // Detaches the lambda before the value it reads is gone; a source left in place would read a
    // dead object in the next test.
    ~ManualTime() { qzos::SetMonotonicSource(nullptr); }
    // Read afresh on each call of the source, so adding to it moves time at once. Atomic, so a
    // read from another thread would be well defined.
    std::atomic<uint64_t> now{1000};
};

} // namespace

// Only the low byte of the serial fits into the flags, so the byte repeats after 256 windows while
// the serial itself goes on counting.
TEST(TWindowTest, SerialsNumberWindowsAndFillTheTopByteOfTheFlags) {
    TWindow first;
    // The mask cuts off the serial byte, leaving the bits a plain new window starts with.
    EXPECT_EQ(first.GetFlags() & 0x00FFFFFFu, 0x300u);
    EXPECT_EQ(first.GetFlags() >> 24, first.GetSerial() & 0xFFu);

    std::vector<std::unique_ptr<TWindow>> later;
    // The loop makes serials first + 1 to first + 256. With a first serial of 5 the last is 261,
    // or 0x105, whose low byte is 5 again. The sum holds only if nothing else creates a window in
    // between.
    for (int i = 0; i < 256; ++i) later.push_back(std::make_unique<TWindow>());
    const TWindow& w257 = *later.back();
    EXPECT_EQ(w257.GetSerial(), first.GetSerial() + 256);
    EXPECT_EQ(w257.GetFlags() >> 24, first.GetFlags() >> 24);

    const std::string id = first.GetIdString().CStr();
    // Eight hexadecimal digits hold the whole 32-bit serial, so unlike the flag byte the string
    // does not repeat after 256 windows.
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(std::stoul(id, nullptr, 16), first.GetSerial());
}

// All three windows share one rectangle, so child order alone decides the result: drawing runs
// from the first child to the last, and the hit test answers with the last.
TEST(TWindowTest, LaterChildrenLieInFrontForDrawingAndHitTests) {
    Journal journal;
    qztest::ScreenWorld world;
    auto* a = new Probe(journal, "A", TRect(0, 0, 100, 100));
    auto* b = new Probe(journal, "B", TRect(0, 0, 100, 100));
    auto* c = new Probe(journal, "C", TRect(0, 0, 100, 100));
    for (TWindow* w : {static_cast<TWindow*>(a), static_cast<TWindow*>(b), static_cast<TWindow*>(c)})
        ASSERT_TRUE(world.screen->AddChild(w, false));

    // Added again: not duplicated, its size re-applied.
    b->SetSize(100, 100);
    // Adding a child its parent already holds succeeds, and it keeps its place: B is still drawn
    // between A and C below.
    ASSERT_TRUE(world.screen->AddChild(b, false));
    EXPECT_EQ(world.screen->GetChildren().Size(), 3u);

    // Attaching may have written entries too; clearing leaves only what the draw call records.
    journal.clear();
    EXPECT_TRUE(world.screen->DrawTree(0));
    EXPECT_EQ(Only(journal, "draw"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(world.screen->FindWindowAt(TPoint(50, 50), -1), c);
}

// Each window here has its own reason not to be drawn, and all of them have an area, so an empty
// size cannot be what keeps them out.
TEST(TWindowTest, DrawingSkipsHiddenWindowsWindowsOutsideTheClipAndModalChildren) {
    Journal journal;
    qztest::ScreenWorld world;
    // Its left edge at 900 lies beyond the 800-wide screen. The inner window is placed relative to
    // it and is therefore outside as well.
    auto* outside = new Probe(journal, "outside", TRect(900, 0, 1000, 100));
    auto* inner = new Probe(journal, "inner", TRect(0, 0, 10, 10));
    auto* hidden = new Probe(journal, "hidden", TRect(0, 0, 100, 100));
    // Added as an ordinary child and not pushed on the manager, so that the screen's own walk
    // meets a modal window and has to pass it by.
    auto* modal = new TModalWindow();
    world.screen->AddChild(outside, false);
    outside->AddChild(inner, false);
    world.screen->AddChild(hidden, false);
    world.screen->AddChild(modal, false);
    modal->SetSize(50, 50);
    modal->AddChild(new Probe(journal, "inModal", TRect(0, 0, 10, 10)), false);
    hidden->SetVisible(false);

    journal.clear();
    // The answer does not tell whether anything was drawn: a visible window outside the clip
    // returns true, a hidden one false.
    EXPECT_TRUE(outside->DrawTree(0));
    EXPECT_FALSE(hidden->DrawTree(0));
    EXPECT_TRUE(world.screen->DrawTree(0));
    EXPECT_TRUE(Only(journal, "draw").empty());
}

// A refused change leaves the flags as they were and is logged, while changes to the permitted
// bits go through silently.
TEST(TWindowTest, SetFlagsChangesOnlyTheChangeableBits) {
    qztest::LogCapture log;
    TWindow window;
    window.SetName("plain");
    const uint32_t before = window.GetFlags();

    // The current flags are passed along with the extra bit, so kModal is the only difference and
    // the log names just that bit, 00000001.
    window.SetFlags(window.GetFlags() | TWindow::kModal);
    EXPECT_EQ(window.GetFlags(), before);
    EXPECT_TRUE(log.Contains("will ignore your attempt to change these unchangeable flags: 00000001"));
    EXPECT_TRUE(log.Contains(":plain]"));

    // A copy of the log so far; comparing with it at the end shows that the three permitted
    // changes wrote nothing.
    const std::string logged = log.Text();
    window.SetFlags(window.GetFlags() | TWindow::kOpaque);
    EXPECT_EQ(window.GetFlags(), before | TWindow::kOpaque);
    window.ClearFlags(TWindow::kEnabled);
    window.AddFlags(TWindow::kBeginGroup);
    // The calls build on each other: the opaque bit set first must survive the later ClearFlags
    // and AddFlags.
    EXPECT_EQ(window.GetFlags(), (before | TWindow::kOpaque | TWindow::kBeginGroup) & ~TWindow::kEnabled);
    EXPECT_EQ(log.Text(), logged);
}

// The child between panel and grandchild does not track the pointer. The walk must still go
// through it, because the tracked grandchild below it has to hear of the leave.
TEST(TWindowTest, HidingTellsTrackedWindowsBelowAndItselfThatThePointerLeft) {
    Journal journal;
    qztest::ScreenWorld world;
    auto* panel = new Probe(journal, "panel", TRect(0, 0, 200, 200));
    auto* child = new Probe(journal, "child", TRect(0, 0, 50, 50));
    auto* grandchild = new Probe(journal, "grandchild", TRect(0, 0, 10, 10));
    auto* untracked = new Probe(journal, "untracked", TRect(0, 0, 10, 10));
    world.screen->AddChild(panel, false);
    panel->AddChild(child, false);
    panel->AddChild(untracked, false);
    child->AddChild(grandchild, false);
    panel->TrackMouse(true);
    grandchild->TrackMouse(true);

    journal.clear();
    panel->SetVisible(false);
    std::vector<std::string> left = Only(journal, "leave");
    // Sorted because the test fixes who is told, not in which order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"grandchild", "panel"}));

    // Showing the panel again is no pointer event, so nobody may be told of a leave.
    journal.clear();
    panel->SetVisible(true);
    EXPECT_TRUE(Only(journal, "leave").empty());
}

// Depth 0 looks at the window itself, 1 adds its children, and a negative depth has no limit. Of
// two children with the same name the one added later, in front, is found.
TEST(TWindowTest, FindChildSearchesAsDeepAsAsked) {
    Journal journal;
    TWindow root;
    root.SetName("root");
    auto* rear = new Probe(journal, "twin");
    auto* front = new Probe(journal, "twin");
    auto* holder = new Probe(journal, "holder");
    auto* deep = new Probe(journal, "deep");
    root.AddChild(rear, false);
    root.AddChild(holder, false);
    root.AddChild(front, false);
    holder->AddChild(deep, false);

    struct Case {
        const char* name;
        int depth;
        TWindow* expected;
    } cases[] = {
        {"root", 0, &root}, {"twin", 0, nullptr}, {"twin", 1, front},   {"deep", 1, nullptr},
        {"deep", 2, deep},  {"deep", -1, deep},   {"none", -1, nullptr}, {"holder", -5, holder},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the others; name and depth
    // identify the row that failed.
    for (const Case& c : cases)
        EXPECT_EQ(root.FindChild(c.name, c.depth), c.expected) << c.name << " at depth " << c.depth;
}

// SendMessage takes over the message. Whoever ends its way, be it a handler, the script queue or
// the final fallback, decides when it is deleted, and the death counter follows that.
TEST(TWindowTest, MessagesRiseToTheModalWindowThenToTheScript) {
    Journal journal;
    qztest::ScreenWorld world;
    auto* dialog = new TModalWindow();
    world.manager.PushModal(dialog);
    auto* panel = new Probe(journal, "panel");
    auto* leaf = new Probe(journal, "leaf");
    dialog->AddChild(panel, false);
    panel->AddChild(leaf, false);

    int deaths = 0;
    panel->handleMessages = true;
    // The leaf is asked first and declines; the panel handles the message, so it goes no further
    // and is deleted once.
    leaf->SendMessage(new CountedMessage(deaths));
    EXPECT_EQ(Only(journal, "message"), (std::vector<std::string>{"leaf", "panel"}));
    EXPECT_EQ(deaths, 1);

    // Nobody handles it: the modal's default focus window is offered it, then the script gets it.
    panel->handleMessages = false;
    // A child of the screen and not of the dialog, so a message from the leaf can reach it only as
    // the dialog's default focus.
    auto* focus = new Probe(journal, "focus");
    world.screen->AddChild(focus, false);
    dialog->SetDefaultFocus(focus);
    TWindowScript script;
    world.manager.SetScript(&script);
    journal.clear();
    leaf->SendMessage(new CountedMessage(deaths));
    EXPECT_EQ(Only(journal, "message"), (std::vector<std::string>{"leaf", "panel", "focus"}));
    // Still 1: the unhandled message now waits in the script's queue and must stay alive there.
    EXPECT_EQ(deaths, 1);
    lua_State* L = script.GetOwnState();
    lua_getglobal(L, "gMessageQueue");
    EXPECT_EQ(lua_objlen(L, -1), 1u);
    lua_pop(L, 1);
    // The script is a local declared after the world and so dies before it; the manager has to let
    // go of it first.
    world.manager.SetScript(nullptr);

    // Without a script the message is logged and deleted.
    {
        qztest::LogCapture log;
        leaf->SendMessage(new CountedMessage(deaths));
        // Two deaths for four steps on the way: the first message and this one. The message queued
        // for the script is still not among them.
        EXPECT_EQ(deaths, 2);
        EXPECT_TRUE(log.Contains("TWindowManager::OnScriptMessage dumps message["));
    }

    // From a window with no modal above it, an unhandled message is simply deleted.
    TWindow loose;
    loose.SendMessage(new CountedMessage(deaths));
    EXPECT_EQ(deaths, 3);
    dialog->SetDefaultFocus(nullptr);
}

// The timer counts the dialog's clock, not real time. Of the time added, the first 50 and the last
// 50 run on that clock, and the 500 in between are lost to the pause.
TEST(TWindowTest, TimersRunOnTheModalClockAndEndWithTheirWindow) {
    ManualTime time;
    Journal journal;
    qztest::ScreenWorld world;
    auto* dialog = new TModalWindow();
    world.manager.PushModal(dialog);
    auto* ticking = new Probe(journal, "ticking");
    dialog->AddChild(ticking, false);
    ticking->timerSteps = 100;
    ASSERT_TRUE(ticking->SetTimer(50, 1));

    // No time has passed since SetTimer, so the task exists but is not due.
    dialog->RunTasks(0);
    EXPECT_TRUE(Only(journal, "timer").empty());
    time.now += 50;
    dialog->RunTasks(0);
    EXPECT_EQ(Only(journal, "timer").size(), 1u);

    // Paused with its modal's clock.
    dialog->GetClock()->Pause();
    // Ten times the interval passes, so a timer that followed the manual time directly would fire
    // here.
    time.now += 500;
    dialog->RunTasks(0);
    EXPECT_EQ(Only(journal, "timer").size(), 1u);
    dialog->GetClock()->Resume();

    // The window dies first: the task finds no window and ends.
    dialog->RemoveChild(ticking);
    delete ticking;
    time.now += 50;
    // Run twice: the task may need one run to notice that its window is gone, and the next must
    // find nothing that touches it.
    dialog->RunTasks(0);
    dialog->RunTasks(0);
    EXPECT_EQ(Only(journal, "timer").size(), 1u);
}

// The timer task runs on a modal window's clock, so with only a plain window above there is
// nothing to run it. The refusal must leave no animation object behind.
TEST(TWindowTest, ATimerWithoutAModalIsRefused) {
    qztest::LogCapture log;
    Journal journal;
    TWindow parent;
    auto* orphan = new Probe(journal, "orphan");
    parent.AddChild(orphan, false);
    EXPECT_FALSE(orphan->SetTimer(10, 0));
    EXPECT_EQ(orphan->GetWindowAnim(), nullptr);
    EXPECT_TRUE(log.Contains("has no modal window to run its timer"));
}

// A parent deletes the children it holds. If the first one kept its pointer after the move, the
// child would be deleted twice.
TEST(TWindowTest, AChildMovesBetweenParentsWithoutBeingHeldTwice) {
    Journal journal;
    auto first = std::make_unique<TWindow>();
    auto second = std::make_unique<TWindow>();
    auto* child = new Probe(journal, "child");
    ASSERT_TRUE(first->AddChild(child, false));
    ASSERT_TRUE(second->AddChild(child, false));
    EXPECT_EQ(child->GetParent(), second.get());
    EXPECT_FALSE(first->HasChild(child));
    // The former parent goes first: had it still held the child, the second reset would work on
    // freed memory.
    first.reset();
    second.reset();  // deleted once, here
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "child:deleted"), 1);
}

// A window placed below itself would form a ring, in which walks down the tree and the deletion of
// children have no end. The refused calls must also leave the existing links unchanged.
TEST(TWindowTest, AddChildRefusesNullItselfAndItsAncestors) {
    qztest::LogCapture log;
    TWindow root;
    auto* middle = new TWindow();
    root.AddChild(middle, false);
    EXPECT_FALSE(root.AddChild(nullptr, true));
    EXPECT_FALSE(middle->AddChild(middle, false));
    EXPECT_FALSE(middle->AddChild(&root, false));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(middle->GetParent(), &root);
    EXPECT_TRUE(log.Contains("which would hold itself"));
}

// After a refused attach the caller must not delete the window: the manager has queued it and
// frees it in DeletePendingWindows.
TEST(TWindowTest, AChildThatRefusesTheAttachIsQueuedForDeletion) {
    Journal journal;
    qztest::ScreenWorld world;
    auto* refuser = new Probe(journal, "refuser");
    refuser->attach = false;
    EXPECT_FALSE(world.screen->AddChild(refuser, true));
    EXPECT_FALSE(world.screen->HasChild(refuser));
    EXPECT_TRUE(world.manager.IsPendingDestruction(refuser));
    world.manager.DeletePendingWindows();
    EXPECT_EQ(journal.back(), "refuser:deleted");
}

// The parent is emptied at once, but the windows live on until the manager deletes them. They are
// queued from the last added to the first, and the deletions keep that order.
TEST(TWindowTest, ChildrenDeleteVisitsEveryChildOnceFrontToRear) {
    Journal journal;
    qztest::ScreenWorld world;
    auto* parent = new TWindow();
    world.screen->AddChild(parent, false);
    for (const char* name : {"rear", "middle", "front"}) parent->AddChild(new Probe(journal, name), false);

    // An empty window's walk visits nothing.
    struct Counter : TWindowSpider {
        int visits = 0;
        // Answers true on every visit, so the walk would not be cut short if there were anything
        // to visit.
        bool Visit(TWindow*) override { return ++visits > 0; }
    } counter;
    TWindow empty;
    empty.ApplySpider(counter, false);
    EXPECT_EQ(counter.visits, 0);

    journal.clear();
    parent->DeleteChildren();
    EXPECT_TRUE(parent->GetChildren().IsEmpty());
    EXPECT_TRUE(journal.empty());  // deleted later, at the manager's safe point
    world.manager.DeletePendingWindows();
    EXPECT_EQ(Only(journal, "deleted"), (std::vector<std::string>{"front", "middle", "rear"}));
}

// Two visitors with opposite orders: the leave goes from parent to child, the notice of the popped
// modal from the deepest window upwards.
TEST(TWindowTest, VisitorsReachTheWholeSubtreeInTheirOrder) {
    Journal journal;
    qztest::ScreenWorld world;
    auto* dialog = new TModalWindow();
    world.manager.PushModal(dialog);
    auto* child = new Probe(journal, "child");
    auto* grandchild = new Probe(journal, "grandchild");
    dialog->AddChild(child, false);
    child->AddChild(grandchild, false);

    // The leave visitor started on the dialog reaches its tracked descendants, not the dialog.
    child->TrackMouse(true);
    grandchild->TrackMouse(true);
    journal.clear();
    TLeaveSpider leave(dialog);
    dialog->ApplySpider(leave, false);
    // Parent before child, which also shows that the start window is left out although the walk
    // began there.
    EXPECT_EQ(Only(journal, "leave"), (std::vector<std::string>{"child", "grandchild"}));

    journal.clear();
    world.manager.PopModal();
    EXPECT_EQ(Only(journal, "popped"), (std::vector<std::string>{"grandchild", "child"}));
    world.manager.DeletePendingWindows();
}

// The opaque bit of the modal is derived from what covers it, at any depth, and must be worked out
// again whenever a window below it is resized or removed.
TEST(TWindowTest, AnOpaqueChildCoveringTheModalMakesItOpaque) {
    qztest::ScreenWorld world;
    auto* dialog = new TModalWindow();
    world.manager.PushModal(dialog);
    // The sizes below only cover the dialog if pushing it gave it the screen's size, so the test
    // stops here otherwise.
    ASSERT_EQ(dialog->GetWidth(), 800);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kOpaque);

    auto* panel = new TWindow();
    dialog->AddChild(panel, false);
    panel->SetSize(800, 600);
    auto* backdrop = new TWindow();
    backdrop->AddFlags(TWindow::kOpaque);
    panel->AddChild(backdrop, false);
    // The panel itself is not opaque; the bit appears once the backdrop inside it reaches the full
    // 800 by 600.
    backdrop->SetSize(800, 600);
    EXPECT_TRUE(dialog->GetFlags() & TWindow::kOpaque);

    backdrop->SetSize(400, 600);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kOpaque);
    backdrop->SetSize(800, 600);
    // Taking out the window above the covering one uncovers the modal too.
    dialog->RemoveChild(panel);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kOpaque);
    // Once removed, the panel belongs to the caller; deleting it takes the backdrop with it.
    delete panel;
}

// The panel hangs 50 over the left edge of the screen, so positions turn negative and the visible
// part is smaller than the window.
TEST(TWindowTest, GeometryConvertsBetweenParentAndScreen) {
    qztest::ScreenWorld world;
    auto* panel = new TWindow();
    world.screen->AddChild(panel, false);
    panel->SetPosition(-50, 20);
    panel->SetSize(200, 100);
    auto* inner = new TWindow();
    panel->AddChild(inner, false);
    inner->SetPosition(10, 10);
    inner->SetSize(30, 30);

    // Panel origin (-50, 20) plus (10, 10) gives (-40, 30); adding the size of 30 gives (-10, 60).
    EXPECT_EQ(inner->GetGlobalRect(), TRect(-40, 30, -10, 60));
    // The panel spans -50 to 150 across; the screen cuts the left side to 0.
    EXPECT_EQ(panel->GetVisibleRect(), TRect(0, 20, 150, 120));
    TPoint p(5, 5);
    // The conversions change the point in place, so each step starts from the result of the one
    // before.
    inner->ClientToScreen(p);
    EXPECT_EQ(p, TPoint(-35, 35));
    inner->ScreenToClient(p);
    EXPECT_EQ(p, TPoint(5, 5));
    inner->ClientToParent(p);
    EXPECT_EQ(p, TPoint(15, 15));

    // Bad sizes and huge coordinates stay inside the int range.
    inner->SetSize(-10, -20);
    EXPECT_EQ(inner->GetWidth(), 0);
    EXPECT_EQ(inner->GetHeight(), 0);
    inner->SetPosition(INT32_MAX - 5, INT32_MAX - 5);
    inner->SetSize(100, 100);
    // The right edge would be 95 past the largest int. It is held at that limit, which leaves a
    // width of 5.
    EXPECT_EQ(inner->GetRect().right, INT32_MAX);
    EXPECT_EQ(inner->GetWidth(), 5);
    EXPECT_LE(inner->GetGlobalRect().left, inner->GetGlobalRect().right);
}

// The field is held in three places besides its parent: as focus, as default focus and in the list
// of tracked windows. None may keep the pointer after the deletion.
TEST(TWindowTest, DestroyingAWindowClearsTheManagersHoldOnIt) {
    qztest::ScreenWorld world;
    auto* dialog = new TModalWindow();
    world.manager.PushModal(dialog);
    auto* field = new TWindow();
    dialog->AddChild(field, false);
    field->TrackMouse(true);
    world.manager.SetFocus(field);
    dialog->SetDefaultFocus(field);

    dialog->RemoveChild(field);
    world.manager.SafeDestroyWindow(field);
    world.manager.SafeDestroyWindow(field);  // twice: logged, deleted once
    world.manager.DeletePendingWindows();
    EXPECT_EQ(world.manager.GetFocus(), nullptr);
    EXPECT_EQ(dialog->GetDefaultFocus(), nullptr);
    EXPECT_TRUE(dialog->GetTracked().IsEmpty());
}

// A child joins the layer selected at the time it is added, layer 0 on a new window. One added
// under kAllLayers belongs to both, and SelectLayer then shows the chosen layer's children and
// hides the rest.
TEST(TWindowTest, ALayeredWindowShowsOneLayer) {
    qztest::LogCapture log;
    qztest::ScreenWorld world;
    auto* layered = new TLayeredWindow(2);
    world.screen->AddChild(layered, false);
    auto* zero = new TWindow();
    layered->AddChild(zero, false);
    layered->SelectLayer(1);
    auto* one = new TWindow();
    layered->AddChild(one, false);
    layered->SelectLayer(TLayeredWindow::kAllLayers);
    auto* both = new TWindow();
    layered->AddChild(both, false);

    layered->SelectLayer(1);
    EXPECT_FALSE(zero->GetFlags() & TWindow::kVisible);
    EXPECT_TRUE(one->GetFlags() & TWindow::kVisible);
    EXPECT_TRUE(both->GetFlags() & TWindow::kVisible);
    layered->SelectLayer(0);
    EXPECT_TRUE(zero->GetFlags() & TWindow::kVisible);
    EXPECT_FALSE(one->GetFlags() & TWindow::kVisible);

    // A child that left and died is not shown again; a layer out of range shows nothing.
    layered->RemoveChild(one);
    delete one;
    layered->SelectLayer(1);
    layered->SelectLayer(7);
    EXPECT_FALSE(zero->GetFlags() & TWindow::kVisible);
    EXPECT_FALSE(both->GetFlags() & TWindow::kVisible);
    EXPECT_TRUE(log.Contains("has no layer 7"));
}
