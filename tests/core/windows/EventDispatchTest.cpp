// Event dispatch: tracked windows first, then the windows on top, then the window under the
// pointer in the top modal; keys to the focus window; what nobody takes reaches the scripts.
// Windows that die during a dispatch are deleted at the next one.
#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/TAssetManager.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/ManagerTestSupport.h"

using namespace OC50;
using qztest::CountedMessage;
using qztest::Journal;
using qztest::MakeEvent;
using qztest::Only;
using qztest::Probe;
using qztest::QueuedNames;

namespace {

// A probe that runs a hook after it has noted a mouse event.
class Hooked : public Probe {
public:
    using Probe::Probe;
    // Runs after Probe has written its journal entry, so whatever the hook causes is noted behind
    // the event that set it off. Left empty, it does nothing.
    std::function<void()> onMouse;
    bool untrackOnLeave = false;

    bool OnMouseMove(const TPoint& p) override { return After(Probe::OnMouseMove(p)); }
    bool OnMouseDown(const TPoint& p) override { return After(Probe::OnMouseDown(p)); }
    bool OnMouseUp(const TPoint& p) override { return After(Probe::OnMouseUp(p)); }
    // Like a pressed button: it stops tracking once the pointer leaves it.
    bool OnMouseLeave() override {
        if (mLeaving) return false;  // the untracking below tells it once more
        const bool answer = Probe::OnMouseLeave();
        if (untrackOnLeave) {
            // TrackMouse(false) calls OnMouseLeave again on this same window. The flag makes that
            // inner call return at once, so the journal gets one "leave" and the untracking is not
            // started a second time.
            mLeaving = true;
            TrackMouse(false);
            mLeaving = false;
        }
        return answer;
    }

private:
    // The argument is evaluated before the call, so Probe has already noted the event and fixed
    // the answer when the hook runs; the hook cannot change what the dispatcher is told. A hook
    // must not delete its own window outright, because the function being run is a member of that
    // window.
    bool After(bool answer) {
        if (onMouse) onMouse();
        return answer;
    }
    bool mLeaving = false;
};

// A dialog that closes itself from inside its own message handler and then, wrongly, asks for
// the deletions at once.
class ClosingDialog : public TModalWindow {
public:
    explicit ClosingDialog(Journal& journal) : mJournal(journal) { SetName("closing"); }
    // This entry marks the moment of deletion, which lets a test tell a dialog that is merely
    // popped from one that is gone.
    ~ClosingDialog() override { mJournal.push_back("closing:deleted"); }
    bool OnMessage(TMessage* message) override {
        mJournal.push_back(std::string("closing:message ") + message->GetName().CStr());
        TWindowManager::Instance()->DoPopModal(GetName());
        TWindowManager::Instance()->DeletePendingWindows();
        // Leaves the message unhandled, so it still goes on to the scripts after the dialog has
        // closed itself.
        return false;
    }

private:
    Journal& mJournal;
};

// The screen, a full-screen dialog on it, and the window script attached.
struct Scene {
    Scene() {
        world.manager.SetScript(&script);
        dialog = new TModalWindow();
        dialog->SetName("dialog");
        world.manager.PushModal(dialog);
    }
    // Shuts the manager down while the journal and the script still exist, since dying windows
    // write to the journal. The script is a member here and not a heap object, so it is detached
    // before the manager itself goes.
    ~Scene() {
        world.manager.Shutdown();
        world.manager.SetScript(nullptr);
    }

    // Makes a window of type T, which needs a constructor taking journal, name and rectangle, and
    // hangs it under the dialog unless a parent is given. The window then belongs to the tree: a
    // test that wants to delete it calls RemoveChild first.
    template <class T = Probe>
    T* Add(const char* name, TRect rect, TWindow* parent = nullptr) {
        T* window = new T(journal, name, rect);
        (parent ? parent : dialog)->AddChild(window, false);
        return window;
    }
    // The dispatch runs inside this call, so the journal can be checked as soon as it returns.
    // Mouse tests pass a point, key tests an empty point and a code.
    void Send(int kind, TPoint point = TPoint(), int code = 0) { world.manager.HandleEvent(MakeEvent(kind, point, code)); }

    // Members are destroyed in reverse order, so the script and the journal, declared before the
    // world, outlive the manager and its windows. Keep them above it.
    TWindowScript script;
    Journal journal;
    qztest::ScreenWorld world;
    TModalWindow* dialog = nullptr;
};

class EventDispatchTest : public ::testing::Test {
protected:
    Scene scene;
    // Both references are bound to parts of the scene, so they have to stay declared after it.
    Journal& journal = scene.journal;
    TWindowManager& manager = scene.world.manager;
};

} // namespace

TEST_F(EventDispatchTest, ATrackedWindowGetsTheMouseWhereverThePointerIs) {
    auto* under = scene.Add("under", TRect(300, 300, 400, 400));
    under->handleMouse = true;
    auto* slider = scene.Add<Hooked>("slider", TRect(100, 100, 200, 120));
    slider->handleMouse = true;
    slider->TrackMouse(true);

    // Inside: the event in its own coordinates.
    scene.Send(TWindowEvent::Move, TPoint(150, 110));
    EXPECT_EQ(journal, (Journal{"slider:move"}));
    // The slider's corner is at (100, 100), so the screen point (150, 110) arrives as (50, 10).
    EXPECT_EQ(slider->lastPoint, TPoint(50, 10));

    // Outside: told the pointer left, and still tracked it takes the event; nobody else sees it.
    journal.clear();
    scene.Send(TWindowEvent::Move, TPoint(350, 350));
    EXPECT_EQ(journal, (Journal{"slider:leave", "slider:move"}));
    // The same subtraction applies outside the rectangle: 350 - 100 = 250 on both axes, well
    // beyond the slider's own size of 100 by 20.
    EXPECT_EQ(slider->lastPoint, TPoint(250, 250));

    // A pressed button stops tracking when the pointer leaves: the release goes on.
    slider->TrackMouse(false);
    auto* button = scene.Add<Hooked>("button", TRect(100, 100, 200, 150));
    button->handleMouse = true;
    button->untrackOnLeave = true;
    button->TrackMouse(true);
    // Drops what the change of tracking from slider to button may have noted, so the list below
    // holds the release alone.
    journal.clear();
    scene.Send(TWindowEvent::LeftUp, TPoint(350, 350));
    // The button would take mouse events, but by the time its leave handler returns it is no
    // longer tracked. The release therefore falls through to the window under the pointer.
    EXPECT_EQ(journal, (Journal{"button:leave", "under:up"}));
}

// Each case has a scene of its own: a second manager would take the first one's messages.
TEST(EventDispatchCasesTest, AWindowThatLeavesTheTrackedListDuringTheWalkIsNotVisited) {
    enum How { Untrack, Destroy, DeleteOutright };
    for (How how : {Untrack, Destroy, DeleteOutright}) {
        Scene local;
        auto* first = local.Add<Hooked>("first", TRect(0, 0, 50, 50));
        auto* second = local.Add<Hooked>("second", TRect(60, 0, 110, 50));
        first->TrackMouse(true);
        second->TrackMouse(true);
        // The hook fires on the first window's move, in the middle of the walk over the tracked
        // windows, when the second is still waiting for its turn. Each variant takes the second
        // out of the list at that moment.
        first->onMouse = [&local, second, how] {
            if (how == Untrack) {
                second->TrackMouse(false);
            } else if (how == Destroy) {
                local.dialog->RemoveChild(second);
                local.world.manager.SafeDestroyWindow(second);
            } else {
                local.dialog->RemoveChild(second);
                delete second;
            }
        };
        local.journal.clear();
        // The point lies outside both windows, so a visited window would note a leave and then a
        // move.
        local.Send(TWindowEvent::Move, TPoint(500, 500));
        // The single "second:leave" comes from being taken off the list. A visit by the walk would
        // have added "second:move" as well.
        Journal expected = {"first:leave", "first:move", "second:leave"};
        // Deleting outright notes the death during the dispatch. With SafeDestroyWindow the entry
        // must be missing here and turn up in the check below.
        if (how == DeleteOutright) expected.push_back("second:deleted");
        EXPECT_EQ(local.journal, expected) << how;

        // A window handed over for deletion lives until the next dispatch starts.
        if (how == Destroy) {
            // The hook still holds a pointer to the second window, which dies at the start of the
            // next dispatch, so it must not run again.
            first->onMouse = nullptr;
            local.journal.clear();
            local.Send(TWindowEvent::Move, TPoint(500, 500));
            ASSERT_FALSE(local.journal.empty());
            // Being first in the journal shows that the deletion comes before the first tracked
            // window is visited.
            EXPECT_EQ(local.journal.front(), "second:deleted");
        }
    }
}

TEST(EventDispatchCasesTest, UnhandledInputReachesTheScripts) {
    // One input and the message names it should leave in the script's queue. The flag "handled"
    // makes the field take both keys and mouse events; "focus" says whether the field is the focus
    // window.
    struct Case {
        const char* what;
        int kind;
        int code;
        TPoint point;
        bool focus;
        bool handled;
        std::vector<std::string> messages;
    };
    // The field covers (10, 10) to (100, 40), so (700, 500) misses it and (20, 20) hits it. In
    // these rows negative codes give "key:" names and character codes give "raw:" followed by
    // UTF-8: 0x263A splits into the bits 0010, 011000 and 111010, which become the bytes E2 98 BA.
    const Case cases[] = {
        {"release over empty space", TWindowEvent::LeftUp, 0, TPoint(700, 500), true, false, {"mouse:up"}},
        {"release taken by a window", TWindowEvent::LeftUp, 0, TPoint(20, 20), true, true, {}},
        {"press over empty space", TWindowEvent::LeftDown, 0, TPoint(700, 500), true, false, {}},
        {"named key", TWindowEvent::KeyDown, -128, TPoint(), true, false, {"key:Up"}},
        {"function key", TWindowEvent::KeyDown, -100, TPoint(), true, false, {"key:F1"}},
        {"character key", TWindowEvent::KeyDown, 'a', TPoint(), true, false, {"raw:a"}},
        {"wide character key", TWindowEvent::KeyDown, 0x263A, TPoint(), true, false, {"raw:\xE2\x98\xBA"}},
        {"key taken by the focus", TWindowEvent::KeyDown, -128, TPoint(), true, true, {}},
        {"key without a focus window", TWindowEvent::KeyDown, -128, TPoint(), false, false, {}},
        {"key release", TWindowEvent::KeyUp, 'a', TPoint(), true, false, {}},
        {"character", TWindowEvent::Char, 'a', TPoint(), true, false, {}},
    };
    for (const Case& c : cases) {
        Scene local;
        auto* field = local.Add("field", TRect(10, 10, 100, 40));
        field->handleKeys = c.handled;
        field->handleMouse = c.handled;
        local.world.manager.SetFocus(c.focus ? field : nullptr);
        local.Send(c.kind, c.point, c.code);
        EXPECT_EQ(QueuedNames(local.script), c.messages) << c.what;
        // Messages go to the focus window (or the top modal) before the scripts.
        if (!c.messages.empty() && c.focus) {
            // This holds for the mouse release too: the pointer is far from the field, yet the
            // message made from the release is offered to the field because it has the focus.
            EXPECT_EQ(Only(local.journal, "message"), std::vector<std::string>{"field"}) << c.what;
        }
    }
}

TEST_F(EventDispatchTest, WindowsOnTopSeeEveryMouseEventNewestFirst) {
    auto* under = scene.Add("under", TRect(300, 300, 400, 400));
    under->handleMouse = true;
    // Both windows on top are 10 by 10 at the origin while the pointer is at (350, 350), so the
    // test also shows that they get mouse events without being hit.
    auto* cursor = new Probe(journal, "cursor", TRect(0, 0, 10, 10));
    auto* console = new Probe(journal, "console", TRect(0, 0, 10, 10));
    manager.AddTopWindow(cursor);
    manager.AddTopWindow(console);

    journal.clear();
    scene.Send(TWindowEvent::Move, TPoint(350, 350));
    // The console was added last and is asked first. Neither window takes the move, so it goes on
    // to the ordinary window below.
    EXPECT_EQ(journal, (Journal{"console:move", "cursor:move", "under:move"}));
    EXPECT_EQ(console->lastPoint, TPoint(350, 350));

    cursor->handleMouse = true;
    journal.clear();
    scene.Send(TWindowEvent::Move, TPoint(350, 350));
    // The cursor now takes the event, which ends the routing before "under". The console still
    // sees it because it comes earlier.
    EXPECT_EQ(journal, (Journal{"console:move", "cursor:move"}));

    console->SetEnabled(false);
    journal.clear();
    scene.Send(TWindowEvent::Move, TPoint(350, 350));
    // A disabled window on top is passed over, and the walk goes on to the next one.
    EXPECT_EQ(journal, (Journal{"cursor:move"}));
}

TEST_F(EventDispatchTest, LeavingTheClientAreaTellsOnlyTheTrackedWindows) {
    auto* hovered = scene.Add("hovered", TRect(0, 0, 50, 50));
    hovered->TrackMouse(true);
    scene.Add("under", TRect(300, 300, 400, 400));
    journal.clear();
    // The point lies inside "under", so its silence shows that a Leave event is not routed by
    // position.
    scene.Send(TWindowEvent::Leave, TPoint(350, 350));
    EXPECT_EQ(journal, (Journal{"hovered:leave"}));
}

TEST_F(EventDispatchTest, ACloseEventResumesTheScriptOnce) {
    // The returned function runs as a coroutine and reaches its first yield within this call,
    // which is why the count starts at 1. Every later resume adds one.
    scene.script.DoLuaString("return function() while true do gResumes = (gResumes or 0) + 1; coroutine.yield() end end");
    auto resumes = [&] {
        lua_State* L = scene.script.GetOwnState();
        lua_getglobal(L, "gResumes");
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    };
    ASSERT_EQ(resumes(), 1);
    scene.Send(TWindowEvent::Close);
    EXPECT_EQ(resumes(), 2);
    scene.Send(TWindowEvent::Move, TPoint(1, 1));
    scene.Send(TWindowEvent::Activate);
    EXPECT_EQ(resumes(), 2);
}

TEST_F(EventDispatchTest, AWindowDestroyedByItsOwnHandlerDiesAtTheNextDispatch) {
    qztest::LogCapture log;
    auto* closer = scene.Add<Hooked>("closer", TRect(0, 0, 50, 50));
    closer->handleMouse = true;
    closer->onMouse = [this, closer] {
        scene.dialog->RemoveChild(closer);
        manager.SafeDestroyWindow(closer);
        // The hook is a member of the closer and is still running, so a deletion here would
        // destroy it under its own feet. The manager has to put the request off.
        manager.DeletePendingWindows();  // too early: the handler is still running
    };
    scene.Send(TWindowEvent::LeftDown, TPoint(10, 10));
    EXPECT_EQ(journal, (Journal{"closer:down"}));
    int deaths = 0;
    manager.PostMessage(new CountedMessage(deaths, closer));
    // The message is addressed to a window that is waiting for deletion. It is destroyed at once
    // instead of being kept for a target that will be gone.
    EXPECT_EQ(deaths, 1);

    closer->onMouse = nullptr;
    scene.Send(TWindowEvent::Move, TPoint(10, 10));
    // There is no "closer:move", although the pointer is inside its rectangle: the window is
    // deleted before the event is routed.
    EXPECT_EQ(journal, (Journal{"closer:down", "closer:deleted"}));
}

TEST_F(EventDispatchTest, AModalClosedFromItsOwnMessageHandlerLivesUntilTheHandlerIsDone) {
    auto* closing = new ClosingDialog(journal);
    manager.PushModal(closing);
    // Nothing takes the release and no window has the focus, so the message made from it goes to
    // the top modal, which is the closing dialog.
    scene.Send(TWindowEvent::LeftUp, TPoint(700, 500));
    EXPECT_EQ(journal, (Journal{"closing:message mouse:up"}));
    EXPECT_EQ(manager.GetTopModal(), scene.dialog);
    EXPECT_EQ(QueuedNames(scene.script), std::vector<std::string>{"mouse:up"});

    scene.Send(TWindowEvent::Move, TPoint(700, 500));
    EXPECT_EQ(journal, (Journal{"closing:message mouse:up", "closing:deleted"}));
}

TEST_F(EventDispatchTest, EventsAfterAWindowWasDeletedOutrightDoNotReachIt) {
    auto* field = scene.Add("field", TRect(0, 0, 50, 50));
    field->TrackMouse(true);
    manager.SetFocus(field);
    auto* cursor = new Probe(journal, "cursor");
    manager.AddTopWindow(cursor);
    // The field is at once tracked and the focus window, and the cursor is on the list of windows
    // on top. Deleting them without SafeDestroyWindow must clear all three places, or the events
    // below would reach freed memory.
    scene.dialog->RemoveChild(field);
    delete field;
    delete cursor;
    EXPECT_EQ(manager.GetFocus(), nullptr);

    journal.clear();
    scene.Send(TWindowEvent::Move, TPoint(10, 10));
    scene.Send(TWindowEvent::KeyDown, TPoint(), 'a');
    scene.Send(TWindowEvent::Leave);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(QueuedNames(scene.script).empty()) << "no focus window: the key makes no message";
}

TEST_F(EventDispatchTest, EveryDispatchReleasesFinishedLoadsFirst) {
    TAssetManager assets;
    ASSERT_EQ(assets.GetLoader(), nullptr);
    scene.Send(TWindowEvent::Move, TPoint(1, 1));
    // The loader does not exist before the dispatch, so finding one after a plain move shows that
    // HandleEvent went to the asset manager.
    EXPECT_NE(assets.GetLoader(), nullptr);
}

TEST(EventDispatchEmptyTest, WithoutAModalNothingIsRoutedButMessagesAreCleared) {
    TWindowManager manager;
    int deaths = 0;
    manager.PostMessage(new CountedMessage(deaths));
    manager.HandleEvent(MakeEvent(TWindowEvent::LeftUp, TPoint(1, 1)));
    // The counter goes up when the message is destroyed. With no modal there is nobody to deliver
    // it to, yet it must neither leak nor wait in the queue.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(manager.GetQueuedMessageCount(), 0u);
}
