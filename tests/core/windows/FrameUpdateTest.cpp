// The frame: the update's order (per-frame tasks, messages, the top modal's timers, deletions),
// the drawing of the modal layers and the windows on top, and message delivery.
#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/TTask.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TPlatformServices.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "platform/gpu/null/gpu_device_null.h"
#include "tests/core/shell/PlatformFixture.h"
#include "tests/core/windows/ManagerTestSupport.h"

using namespace OC50;
using qztest::CountedMessage;
using qztest::Journal;
using qztest::Only;
using qztest::Probe;

namespace {

// A per-frame task of one pass that notes its runs.
class NoteTask : public TTask {
public:
    // The pass picks the half of the frame the task runs in: in these tests 0 runs during Update
    // and 1 during Draw. The hook is optional.
    NoteTask(Journal& journal, std::string tag, int pass, std::function<void()> hook = nullptr)
        : mJournal(journal), mTag(std::move(tag)), mPass(pass), mHook(std::move(hook)) {}
    bool IsReady(int pass) override { return pass == mPass; }
    bool Run() override {
        mJournal.push_back(mTag);
        if (mHook) mHook();
        // Answering true keeps the task for later frames; the tests rely on seeing its tag again
        // in the next one.
        return true;
    }

private:
    Journal& mJournal;
    std::string mTag;
    int mPass;
    std::function<void()> mHook;
};

// A probe that runs a hook when it draws or takes a message.
class FrameHooked : public Probe {
public:
    using Probe::Probe;
    // Both hooks run after Probe has made its entry, so a hook that changes the modal stack or
    // posts a message does so with the event already noted.
    std::function<void()> onDraw;
    std::function<void()> onMessage;
    void Draw() override {
        Probe::Draw();
        if (onDraw) onDraw();
    }
    bool OnMessage(TMessage* message) override {
        const bool answer = Probe::OnMessage(message);
        if (onMessage) onMessage();
        return answer;
    }
};

// The platform as the engine main starts it, with its window manager and window script, and a
// renderer on the recording device.
class FrameUpdateTest : public qztest::PlatformFixture {
protected:
    // The service functions have to be in place before StartPlatform, which uses them to make the
    // window manager and its script. The renderer gets its device and its 800 by 600 screen first
    // as well, so that the root window finds a viewport to fill.
    void SetUp() override {
        PlatformFixture::SetUp();
        TPlatformServices& services = PlatformServices();
        services.createWindowManager = [] { return std::make_shared<TWindowManager>(); };
        services.createWindowScript = [](TWindowManager* manager) { manager->SetScript(new TWindowScript()); };
        // Reads the member at each call, so a test can take the device away in mid-run by clearing
        // deviceReady.
        services.isDeviceReady = [this] { return deviceReady; };

        ASSERT_EQ(qzgpu::CreateDevice("null", nullptr, qzgpu::PresentParams{800, 600, false, 0}, device), qzgpu::kOk);
        renderer = TRenderer::GetInstance();
        TRendererImpl* impl = renderer->GetImpl();
        // The renderer gets a bare pointer and the fixture keeps the ownership, which is why
        // TearDown takes the pointer back before the device is freed.
        impl->SetDevice(device.get());
        impl->SetDeviceState(TRendererImpl::kStateCreated);
        impl->SetScreenSize(800, 600);
        impl->SetDeviceState(TRendererImpl::kStateReset);
        impl->SetDeviceState(TRendererImpl::kStateRestored);

        StartPlatform();
        platform = TPlatform::GetInstance();
        manager = platform->GetWindowManager();
        ASSERT_NE(manager, nullptr);
        screen = new TScreen();
        manager->SetRootWindow(screen);
    }

    // The order matters: the platform goes first, with its manager and windows, then the renderer
    // lets go of the device and is destroyed, and the device itself is freed last.
    void TearDown() override {
        PlatformFixture::TearDown();
        if (TRenderer::PeekInstance()) renderer->GetImpl()->SetDevice(nullptr);
        TRenderer::Destroy();
        device.reset();
    }

    // The cast is valid because SetUp creates the device under the name "null".
    qzgpu::NullDevice& Null() { return static_cast<qzgpu::NullDevice&>(*device); }

    // Name, position and size are set before the push, so the dialog is complete when it becomes
    // the top modal. The name is what DoPopModal later finds it by.
    TModalWindow* PushDialog(const char* name, TRect rect = TRect()) {
        auto* dialog = new TModalWindow();
        dialog->SetName(name);
        dialog->SetPosition(rect.left, rect.top);
        dialog->SetSize(rect.GetWidth(), rect.GetHeight());
        manager->PushModal(dialog);
        return dialog;
    }

    template <class T = Probe>
    T* Add(TWindow* parent, const char* name, TRect rect) {
        T* window = new T(journal, name, rect);
        parent->AddChild(window, false);
        return window;
    }

    bool deviceReady = true;
    Journal journal;
    std::unique_ptr<qzgpu::Device> device;
    TRenderer* renderer = nullptr;
    TPlatform* platform = nullptr;
    TWindowManager* manager = nullptr;
    TScreen* screen = nullptr;
};

} // namespace

TEST(FrameUpdateWithoutPlatformTest, UpdateAnswersFalse) {
    TWindowManager manager;
    EXPECT_FALSE(manager.Update(0.016f));
}

TEST_F(FrameUpdateTest, TheRootTakesTheViewportAndTheScriptRunsAsAFrameTask) {
    // No test code sizes the screen; 800 by 600 comes from the renderer's screen size when
    // SetRootWindow is called.
    EXPECT_EQ(screen->GetRect(), TRect(0, 0, 800, 600));
    TWindowScript* script = manager->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(TWindowManager::Instance(), manager);

    // A waiting coroutine of the window script steps in every update.
    script->DoLuaString("return function() while true do gSteps = (gSteps or 0) + 1; coroutine.yield() end end");
    auto steps = [script] {
        lua_State* L = script->GetOwnState();
        lua_getglobal(L, "gSteps");
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    };
    ASSERT_EQ(steps(), 1);
    EXPECT_TRUE(manager->Update(0.016f));
    EXPECT_TRUE(manager->Update(0.016f));
    // One step inside DoLuaString plus one for each of the two updates makes 3.
    EXPECT_EQ(steps(), 3);
}

TEST_F(FrameUpdateTest, UpdateRunsTasksThenMessagesThenTheTopTimersThenDeletes) {
    qztest::ManualTime time;
    // This timer sits on the screen, below the dialog, and is set like the one in the dialog. Its
    // absence from the expected list shows that timers under the top modal are not stepped.
    auto* below = Add(screen, "below", TRect(0, 0, 10, 10));
    below->timerSteps = 100;
    ASSERT_TRUE(below->SetTimer(50, 1));
    screen->GetClock()->Resume();
    TModalWindow* dialog = PushDialog("dialog");
    auto* ticking = Add(dialog, "ticking", TRect(0, 0, 10, 10));
    ticking->timerSteps = 100;
    ASSERT_TRUE(ticking->SetTimer(50, 1));
    auto* target = Add(dialog, "target", TRect(20, 0, 30, 10));
    target->handleMessages = true;
    auto* doomed = Add(dialog, "doomed", TRect(40, 0, 50, 10));
    platform->AddTask(new NoteTask(journal, "frame task", 0));
    int deaths = 0;
    manager->PostMessage(new CountedMessage(deaths, target));
    dialog->RemoveChild(doomed);
    // The window is already out of the tree but must stay alive until the update reaches its
    // deletions, after the timers.
    manager->SafeDestroyWindow(doomed);

    journal.clear();
    // The clock moves by 100, past the 50 both timers were set to, so the dialog's timer is due in
    // the next update.
    time.now += 100;
    EXPECT_TRUE(manager->Update(0.016f));
    EXPECT_EQ(journal, (Journal{"frame task", "target:message", "ticking:timer", "doomed:deleted"}));
    EXPECT_EQ(deaths, 1);

    // The seconds handed in do not move any timer.
    journal.clear();
    // Ten seconds are passed in while the manual clock stands still. Timers go by that clock, so
    // nothing but the frame task is noted.
    EXPECT_TRUE(manager->Update(10.0f));
    EXPECT_EQ(journal, (Journal{"frame task"}));
}

TEST_F(FrameUpdateTest, AFullScreenCoverHidesTheLayersBelowIt) {
    Add(screen, "game", TRect(0, 0, 800, 600));
    auto* cursor = new Probe(journal, "cursor", TRect(0, 0, 8, 8));
    manager->AddTopWindow(cursor);

    struct Case {
        const char* what;
        TRect dialog;
        bool topOnly;
        std::vector<std::string> drawn;
    };
    // The partial dialog is 400 by 300 and leaves part of the game visible, so both layers are
    // drawn. The last row has the same rectangle, so the setting alone removes the game. The
    // cursor, a window on top, is drawn in every row.
    const Case cases[] = {
        {"full-screen cover", TRect(0, 0, 800, 600), false, {"panel", "cursor"}},
        {"partial cover", TRect(100, 100, 500, 400), false, {"game", "panel", "cursor"}},
        {"top modal only", TRect(100, 100, 500, 400), true, {"panel", "cursor"}},
    };
    for (const Case& c : cases) {
        TModalWindow* dialog = PushDialog("dialog", c.dialog);
        auto* panel = Add(dialog, "panel", TRect(0, 0, c.dialog.GetWidth(), c.dialog.GetHeight()));
        panel->AddFlags(TWindow::kOpaque);
        // The flag was set on the panel that fills the dialog, and the dialog must show it too.
        // Without it the full-screen row would not be testing an opaque cover.
        ASSERT_TRUE(dialog->GetFlags() & TWindow::kOpaque) << c.what;
        manager->SetTopModalOnly(c.topOnly);
        journal.clear();
        manager->Draw();
        EXPECT_EQ(Only(journal, "draw"), c.drawn) << c.what;
        // Popping merely queues the dialog for deletion. Both calls are needed to give the next
        // row a bare screen and a free name.
        manager->DoPopModal("dialog");
        manager->DeletePendingWindows();
    }
}

TEST_F(FrameUpdateTest, APopWhileDrawingStopsTheLayersButNotTheWindowsOnTop) {
    manager->AddTopWindow(new Probe(journal, "cursor", TRect(0, 0, 8, 8)));
    auto* game = Add<FrameHooked>(screen, "game", TRect(0, 0, 800, 600));
    TModalWindow* dialog = PushDialog("dialog", TRect(100, 100, 500, 400));
    auto* panel = Add(dialog, "panel", TRect(0, 0, 50, 50));
    // The screen is the lower layer and is drawn first, so this pops the dialog after the drawing
    // has begun but before its own turn.
    game->onDraw = [this] { manager->DoPopModal("dialog"); };

    journal.clear();
    manager->Draw();
    // The panel is missing because its dialog left the stack in mid-draw; going on with it would
    // draw a layer that is no longer there.
    EXPECT_EQ(Only(journal, "draw"), (std::vector<std::string>{"game", "cursor"}));
    EXPECT_TRUE(manager->IsPendingDestruction(dialog));
    EXPECT_TRUE(Only(journal, "deleted").empty()) << "the popped dialog outlives the frame";
    (void)panel;

    // The next frame draws the stack as it is now.
    game->onDraw = nullptr;
    journal.clear();
    manager->Update(0.016f);
    manager->Draw();
    EXPECT_EQ(journal, (Journal{"panel:deleted", "game:draw", "cursor:draw"}));
}

TEST_F(FrameUpdateTest, AFrameTheDeviceCannotDrawIsSkipped) {
    Add(screen, "game", TRect(0, 0, 800, 600));
    // A task of pass 1 shows how far a Draw gets: it runs before the scene begins, so it separates
    // a frame skipped entirely from one that fails at the scene.
    platform->AddTask(new NoteTask(journal, "draw task", 1));

    // Drawn: one scene; nothing in it tests depth, so the depth buffer is left alone.
    Null().ClearRecord();
    manager->Invalidate();
    manager->Draw();
    EXPECT_EQ(journal, (Journal{"draw task", "game:draw"}));
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::BeginScene), 1u);
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::EndScene), 1u);
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::Clear), 0u);
    // A completed Draw uses up the request made by Invalidate.
    EXPECT_FALSE(manager->NeedsRedraw());
    EXPECT_FALSE(renderer->IsDrawing());

    // The device is gone: no draw-pass tasks, no scene.
    deviceReady = false;
    renderer->GetImpl()->SetDevice(nullptr);
    journal.clear();
    manager->Draw();
    EXPECT_TRUE(journal.empty());

    // The device is there but the scene cannot begin: the tasks ran, nothing was drawn.
    deviceReady = true;
    journal.clear();
    manager->Draw();
    EXPECT_EQ(journal, (Journal{"draw task"}));
    EXPECT_FALSE(renderer->IsDrawing());
    renderer->GetImpl()->SetDevice(device.get());
}

TEST_F(FrameUpdateTest, MessagesGoToTheirWindowInOrderAndQuitEndsTheLoop) {
    TModalWindow* dialog = PushDialog("dialog");
    auto* focus = Add(dialog, "focus", TRect(0, 0, 10, 10));
    auto* addressed = Add<FrameHooked>(dialog, "addressed", TRect(20, 0, 30, 10));
    manager->SetFocus(focus);
    focus->handleMessages = true;
    addressed->handleMessages = true;
    int deaths = 0;
    bool posted = false;
    // A message posted while the queue is delivered goes out in the same pass.
    addressed->onMessage = [&] {
        // The hook runs again for the addressed message posted further down. Without this guard it
        // would post another one and upset the later counts.
        if (posted) return;
        posted = true;
        manager->PostMessage(new CountedMessage(deaths));
    };
    manager->PostMessage(new CountedMessage(deaths, addressed));
    manager->PostMessage(new CountedMessage(deaths));
    manager->DeliverMessages();
    // The message from the hook has no target, so it goes to the focus window, and it is queued
    // behind the one already waiting. Hence "focus" appears twice, after "addressed".
    EXPECT_EQ(Only(journal, "message"), (std::vector<std::string>{"addressed", "focus", "focus"}));
    EXPECT_EQ(deaths, 3);

    manager->PostMessage(new CountedMessage(deaths, addressed));
    manager->PostMessage(new TMessage(TMessage::kQuitNow, "quit"));
    // The update that delivers the quit message still answers true; the request to stop shows in
    // the platform data, with exit code 0, and the queue is left empty.
    EXPECT_TRUE(manager->Update(0.016f));
    EXPECT_TRUE(data->IsQuitRequested());
    EXPECT_EQ(data->GetExitCode(), 0);
    EXPECT_EQ(manager->GetQueuedMessageCount(), 0u);
}
