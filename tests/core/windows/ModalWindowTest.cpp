// A dialog under the window manager, with the platform running: Enter and Escape against the
// default and cancel buttons, close requests from buttons and from Lua, "http=" links handed to
// the platform's link opener, the modal's end reported to the script, and a covered modal's
// timers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/shell/TWindowEvent.h"
#include "core/windows/TButton.h"
#include "core/windows/TLuaMessageWrapper.h"
#include "core/windows/TMessage.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowStyle.h"
#include "tests/core/shell/PlatformFixture.h"
#include "tests/core/windows/ManagerTestSupport.h"

using namespace OC50;
using qztest::Journal;
using qztest::Probe;

namespace {

class Note : public TButton::Action {
public:
    Note(Journal& journal, std::function<void()> also = nullptr) : mJournal(journal), mAlso(std::move(also)) {}
    void Run(TButton* button) override {
        mJournal.push_back(std::string("command ") + button->GetName().CStr());
        if (mAlso) mAlso();
    }

private:
    Journal& mJournal;
    std::function<void()> mAlso;
};

// A window that notes the types of the messages it is offered, and takes them.
class Listener : public Probe {
public:
    Listener(Journal& journal, const char* name, TRect rect) : Probe(journal, name, rect), mNotes(journal) {}
    bool OnMessage(TMessage* message) override {
        mNotes.push_back("message " + std::to_string(message->GetType()));
        return true;
    }

private:
    Journal& mNotes;
};

// The commands and messages of a journal, in order.
Journal CommandsAndMessages(const Journal& journal) {
    Journal out;
    for (const std::string& line : journal)
        if (line.rfind("command ", 0) == 0 || line.rfind("message ", 0) == 0) out.push_back(line);
    return out;
}

class ModalWindowTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The embedded game's link opener: it appends each link it is given to a file.
        opener = File("opener.sh");
        ASSERT_TRUE(qztest::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.links\"\n"));
        chmod(opener.c_str(), 0700);
        world.manager.SetScript(&script);
        StartPlatform("-wnd=1 -host=" + opener, true);
        dialog = Dialog("dialog");
    }

    void TearDown() override {
        world.manager.SetScript(nullptr);
        PlatformFixture::TearDown();
    }

    TModalWindow* Dialog(const char* name) {
        auto* modal = new TModalWindow();
        modal->SetName(name);
        world.manager.PushModal(modal);
        return modal;
    }

    TWindow* Panel(TWindow* parent, const char* name) {
        auto* panel = new TWindow();
        panel->SetName(name);
        panel->SetSize(400, 100);
        parent->AddChild(panel, true);
        return panel;
    }

    TButton* AddButton(TWindow* parent, const char* name, uint32_t flags, std::function<void()> also = nullptr) {
        auto* button = new TButton();
        button->SetName(name);
        button->SetSize(20, 20);
        button->AddFlags(flags);
        button->SetAction(new Note(journal, std::move(also)));
        parent->AddChild(button, true);
        return button;
    }

    void Char(int code) { world.manager.HandleEvent(qztest::MakeEvent(TWindowEvent::Char, TPoint(), code)); }

    std::vector<std::string> ScriptMessages() { return qztest::TakeQueuedMessages(script); }

    // The links the opener was started with, once `count` have arrived.
    std::vector<std::string> Links(size_t count) {
        std::vector<std::string> links;
        for (;;) {
            links.clear();
            std::string text = qztest::ReadFile(opener + ".links");
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                links.push_back(text.substr(start, end - start));
            if (links.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return links;
    }

    Journal journal;  // outlives the windows that write to it
    TWindowScript script;
    qztest::ScreenWorld world;
    std::string opener;
    TModalWindow* dialog = nullptr;
};

} // namespace

TEST_F(ModalWindowTest, EnterTakesTheFirstDefaultButtonOfASiblingList) {
    // Children join the front of their list, so each list is built last window first.
    // C, D1, D2 as siblings: the walk of that list ends once both are known, after D1.
    TWindow* row = Panel(dialog, "row");
    AddButton(row, "D2", TButton::kDefault);
    AddButton(row, "D1", TButton::kDefault);
    AddButton(row, "C", TButton::kCancel);
    Char(13);
    Char(27);
    EXPECT_EQ(CommandsAndMessages(journal), (Journal{"command D1", "command C"}));
    row->DeleteChildren();
    journal.clear();

    // C and D1 in one panel, D2 in a later one: the later panel is walked too.
    AddButton(Panel(dialog, "second"), "D2", TButton::kDefault);
    TWindow* first = Panel(dialog, "first");
    AddButton(first, "D1", TButton::kDefault);
    AddButton(first, "C", TButton::kCancel);
    Char(13);
    EXPECT_EQ(CommandsAndMessages(journal), (Journal{"command D2"}));
}

TEST_F(ModalWindowTest, EnterRunsTheCommandThenTheDefaultAction) {
    auto* field = new Listener(journal, "field", TRect(0, 0, 10, 10));
    dialog->AddChild(field, true);
    TButton* ok = AddButton(dialog, "ok", TButton::kDefault);

    // The focus window hears the default action after the command ran.
    world.manager.SetFocus(field);
    Char(13);
    EXPECT_EQ(CommandsAndMessages(journal), (Journal{"command ok", "message 2"}));
    journal.clear();

    // A disabled default button is skipped: only the default action.
    ok->SetEnabled(false);
    Char(13);
    EXPECT_EQ(CommandsAndMessages(journal), (Journal{"message 2"}));

    // Without a focus window the modal itself sends it, and it climbs to the script.
    world.manager.DeliverMessages();
    EXPECT_EQ(ScriptMessages(), (std::vector<std::string>{"3:ok"}));
    world.manager.SetFocus(nullptr);
    Char(27);
    EXPECT_EQ(ScriptMessages(), (std::vector<std::string>{"2:"}));
}

TEST_F(ModalWindowTest, ACommandThatClosesTheDialogEndsTheKey) {
    TModalWindow* inner = Dialog("inner");
    AddButton(inner, "ok", TButton::kDefault, [this] { world.manager.DoPopModal("inner"); });
    Char(13);
    EXPECT_EQ(journal, (Journal{"command ok"}));
    EXPECT_EQ(world.manager.GetTopModal(), dialog);
    EXPECT_TRUE(ScriptMessages().empty()) << "no default action after the dialog went";
}

TEST_F(ModalWindowTest, CloseRequestsPopTheirModalAndItsEndIsReported) {
    const std::string dialogId = dialog->GetIdString().CStr();
    TModalWindow* inner = Dialog("inner");
    const std::string innerId = inner->GetIdString().CStr();
    TButton* close = AddButton(inner, "close", TButton::kClose);

    // Clicked twice in one frame: the second request names a modal already gone.
    close->DoCommand();
    close->DoCommand();
    world.manager.DeliverMessages();
    EXPECT_EQ(world.manager.GetTopModal(), dialog);
    world.manager.DeletePendingWindows();
    world.manager.DeliverMessages();
    EXPECT_EQ(ScriptMessages(), (std::vector<std::string>{"3:close", "3:close", "6:" + innerId}));

    // A close message made in Lua and posted through its wrapper closes its modal too.
    lua_State* L = script.GetOwnState();
    PushLuaMessage(L, new TMessage(TMessage::kCloseWindow, dialogId.c_str(), 0));
    world.manager.PostMessage(new TLuaMessageWrapper(L));
    world.manager.DeliverMessages();
    EXPECT_EQ(world.manager.GetTopModal(), world.screen);
    world.manager.DeletePendingWindows();
    world.manager.DeliverMessages();
    EXPECT_EQ(ScriptMessages(), (std::vector<std::string>{"6:" + dialogId}));
}

TEST_F(ModalWindowTest, LinkMessagesReachThePlatformsOpener) {
    TButton* link = AddButton(dialog, "http=https://example.com/page?a=1", 0);
    link->DoCommand();
    world.manager.DeliverMessages();
    // Handled by the modal, whatever follows "http=": nothing reaches the script.
    for (const char* name : {"http=", "http=file:///etc/passwd", "http=https://example.com/second"})
        dialog->SendMessage(new TMessage(TMessage::kGeneric, name, 0));
    EXPECT_TRUE(ScriptMessages().empty());
    // The openers run side by side: their order is not kept.
    std::vector<std::string> links = Links(2);
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"https://example.com/page?a=1", "https://example.com/second"}));
    EXPECT_TRUE(Logged("Warning: Link not opened: only http, https and mailto links are opened."));
    EXPECT_EQ(journal, (Journal{"command http=https://example.com/page?a=1"}));
}

TEST_F(ModalWindowTest, APressGivesTheFocusBackToTheDefaultFocusWindow) {
    auto* field = new Probe(journal, "field", TRect(0, 0, 10, 10));
    dialog->AddChild(field, true);
    auto* other = new Probe(journal, "other", TRect(20, 0, 30, 10));
    dialog->AddChild(other, true);
    EXPECT_FALSE(dialog->OnMouseDown(TPoint(100, 100))) << "no default focus window yet";
    dialog->SetDefaultFocus(field);
    EXPECT_EQ(world.manager.GetFocus(), field) << "the modal had the focus: it moves at once";
    world.manager.SetFocus(other);
    world.manager.HandleEvent(qztest::MakeEvent(TWindowEvent::LeftDown, TPoint(100, 100)));
    EXPECT_EQ(world.manager.GetFocus(), field);
    EXPECT_FALSE(dialog->OnMouseDown(TPoint(100, 100))) << "the focus is already there";
    world.manager.HandleEvent(qztest::MakeEvent(TWindowEvent::LeftUp, TPoint(100, 100)));
    ScriptMessages();
}

TEST_F(ModalWindowTest, ACoveredModalsTimersStandStill) {
    qztest::ManualTime time;
    // The clock starts when the modal is attached.
    auto* fresh = new TModalWindow();
    EXPECT_EQ(fresh->GetClock()->GetTime(), 0u);
    time.now += 100;
    EXPECT_EQ(fresh->GetClock()->GetTime(), 0u);
    delete fresh;

    TModalWindow* below = Dialog("below");
    auto* ticking = new Probe(journal, "ticking", TRect(0, 0, 10, 10));
    below->AddChild(ticking, true);
    ticking->timerSteps = 1000;
    ASSERT_TRUE(ticking->SetTimer(10, 1));
    auto ticks = [&] { return qztest::Only(journal, "timer").size(); };

    time.now += 100;
    world.manager.Update(0.016f);
    const size_t before = ticks();
    EXPECT_GT(before, 0u);

    Dialog("cover");
    const uint32_t frozen = below->GetClock()->GetTime();
    for (int i = 0; i < 5; ++i) {
        time.now += 100;
        world.manager.Update(0.016f);
    }
    EXPECT_EQ(ticks(), before);
    EXPECT_EQ(below->GetClock()->GetTime(), frozen);

    world.manager.PostMessage(new TMessage(TMessage::kCloseWindow, "cover", 0));
    world.manager.Update(0.016f);
    EXPECT_EQ(world.manager.GetTopModal(), below);
    time.now += 100;
    world.manager.Update(0.016f);
    EXPECT_GT(ticks(), before);
    EXPECT_EQ(below->GetClock()->GetTime(), frozen + 100);
    ScriptMessages();
}

TEST_F(ModalWindowTest, ADescribedModalGrowsToItsChildren) {
    lua_State* L = script.GetOwnState();
    luaL_dostring(L, "return { fit = false }");
    TWindowStyle style(L, -1);
    lua_pop(L, 1);
    auto* modal = new TModalWindow();
    dialog->AddChild(modal, false);
    modal->SetSize(300, 20);
    auto* wide = new TWindow();
    modal->AddChild(wide, false);
    wide->SetPosition(10, 5);
    wide->SetSize(100, 60);
    modal->PostChildrenInit(style);
    EXPECT_EQ(modal->GetRect(), TRect(0, 0, 300, 65)) << "never below its own size";
}
