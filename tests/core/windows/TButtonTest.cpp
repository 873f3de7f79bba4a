// The button: its looks per kind and state, the pointer's way through the states, sounds, the
// mask, radio groups, the command and its messages, the description keys, and the visitors
// that find a dialog's default and cancel buttons.
#include "core/windows/TButton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/TAssetManager.h"
#include "core/render/TTexture.h"
#include "core/windows/TImage.h"
#include "core/windows/TMessage.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"

using namespace OC50;

namespace {

// A modal window that writes every message it is offered as "who:type:name@target" and keeps it.
class RecordingDialog : public TModalWindow {
public:
    RecordingDialog(qztest::Journal& journal, const char* name) : mJournal(journal) { SetName(name); }
    // Returning true takes the message, so it climbs no further and one delivery leaves one line.
    // A message without a target is written with "-", as in "dialog:6:id@-".
    bool OnMessage(TMessage* message) override {
        TWindow* target = message->GetTarget();
        mJournal.push_back(std::string(GetName().CStr()) + ":" + std::to_string(message->GetType()) + ":" +
                           message->GetName().CStr() + "@" + (target ? target->GetName().CStr() : "-"));
        return true;
    }

private:
    qztest::Journal& mJournal;
};

// Pixels read through Lock, with a row pitch that may be longer than the image.
class FakeTexture : public TTexture {
public:
    // The pitch is counted in pixels, and 0 means rows without padding. A texture built without
    // pixels has a size but cannot be locked.
    FakeTexture(uint32_t width, uint32_t height, std::vector<uint32_t> pixels = {}, int pitch = 0)
        : mWidth(width), mHeight(height), mPixels(std::move(pixels)), mPitch(pitch ? pitch : static_cast<int>(width)) {
        SetLoadState(kLoaded);
    }
    uint32_t GetWidth() override { return mWidth; }
    uint32_t GetHeight() override { return mHeight; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSourceRect(TTextureSourceRect*, bool*) override { return false; }
    bool Lock(void** bits, int* pitch, int) override {
        if (mPixels.empty()) return false;
        *bits = mPixels.data();
        *pitch = mPitch;
        // Counts locks still open: a reader that forgets Unlock, even on a path where it refuses
        // the texture, leaves this above 0.
        ++locked;
        return true;
    }
    void Unlock() override { --locked; }

    int locked = 0;

private:
    uint32_t mWidth, mHeight;
    std::vector<uint32_t> mPixels;
    int mPitch;
};

// Runs an action when the button is clicked.
class CallAction : public TButton::Action {
public:
    explicit CallAction(std::function<void(TButton*)> run) : mRun(std::move(run)) {}
    void Run(TButton* button) override { mRun(button); }

private:
    std::function<void(TButton*)> mRun;
};

class ButtonTest : public ::testing::Test {
protected:
    ButtonTest() {
        dialog = new RecordingDialog(journal, "dialog");
        world.manager.PushModal(dialog);
        // The player is shared by all buttons and this one captures the fixture, so the destructor
        // has to take it away again before the next test builds its own.
        TButton::SetSoundPlayer([this](const TString& name) { sounds.emplace_back(name.CStr()); });
    }
    ~ButtonTest() override { TButton::SetSoundPlayer(nullptr); }

    // The rectangle is in the parent's coordinates, while the points handed to the mouse methods
    // are in the button's own. The default is 50 by 20 pixels, so (5, 5) is inside and (5, 40) is
    // below it.
    TButton* AddButton(TWindow* parent, const char* name, int kind, TRect rect = TRect(10, 10, 60, 30)) {
        auto* button = new TButton();
        button->SetName(name);
        button->SetKind(kind);
        button->SetPosition(rect.left, rect.top);
        button->SetSize(rect.GetWidth(), rect.GetHeight());
        EXPECT_TRUE(parent->AddChild(button, true));
        return button;
    }

    // A press and release with no move before it. The button ends in the rollover state when the
    // point is inside it and its dialog is still on top.
    static void Click(TButton* button, TPoint point = TPoint(5, 5)) {
        button->OnMouseDown(point);
        button->OnMouseUp(point);
    }

    // Messages are queued until they are delivered here. The swap empties the journal, so each
    // call returns what came since the last one.
    qztest::Journal Delivered() {
        world.manager.DeliverMessages();
        qztest::Journal out;
        out.swap(journal);
        return out;
    }

    qztest::ScreenWorld world;
    qztest::Journal journal;
    RecordingDialog* dialog = nullptr;
    std::vector<std::string> sounds;
};

} // namespace

TEST_F(ButtonTest, EachKindShowsTheLayerOfItsStateAndToggle) {
    // Used as a marker: it is no layer a state would pick, so finding it again after SetState
    // shows that nothing was selected.
    constexpr int kUnchanged = TLayeredWindow::kAllLayers;
    struct Case {
        // A push button shows the layer numbered like its state and ignores the toggle. Toggle and
        // radio buttons do the same while off; while on, states 0, 1 and 2 show layers 1, 0 and 3.
        int kind;
        bool on;
        int state;
        int layer;
    } cases[] = {
        {TButton::kPush, false, 0, 0},   {TButton::kPush, false, 1, 1},   {TButton::kPush, false, 2, 2},
        {TButton::kPush, true, 0, 0},    {TButton::kToggle, false, 0, 0}, {TButton::kToggle, false, 1, 1},
        {TButton::kToggle, false, 2, 2}, {TButton::kToggle, true, 0, 1},  {TButton::kToggle, true, 1, 0},
        {TButton::kToggle, true, 2, 3},  {TButton::kRadio, true, 0, 1},   {TButton::kRadio, true, 1, 0},
        {TButton::kRadio, true, 2, 3},   {TButton::kRadio, false, 2, 2},
        // The activated state and kinds beyond radio select nothing.
        {TButton::kPush, false, 3, kUnchanged}, {TButton::kToggle, true, 3, kUnchanged}, {7, false, 1, kUnchanged},
        {-1, true, 2, kUnchanged},
    };
    for (const Case& c : cases) {
        TButton button;
        EXPECT_EQ(button.GetSelectedLayer(), 0);
        button.SetKind(c.kind);
        button.SetToggleState(c.on);
        EXPECT_EQ(button.GetToggleState(), c.on);
        // Comes after the kind and toggle are set and just before SetState, so the layer read
        // below can come from SetState alone.
        button.SelectLayer(kUnchanged);
        button.SetState(c.state);
        EXPECT_EQ(button.GetSelectedLayer(), c.layer) << "kind " << c.kind << " on " << c.on << " state " << c.state;
    }
}

TEST_F(ButtonTest, AClickPostsOneCommandWithItsSounds) {
    TButton* ok = AddButton(dialog, "ok", TButton::kPush);
    ok->SetSound("click.ogg", TButton::kPressed);
    ok->SetSound("roll.ogg", TButton::kRollover);
    // The button adds "?inmemory" to the name it is given, and that longer name is also what the
    // player receives.
    EXPECT_EQ(ok->GetSound(TButton::kPressed), TString("click.ogg?inmemory"));

    EXPECT_TRUE(ok->OnMouseMove(TPoint(5, 5)));
    EXPECT_EQ(ok->GetState(), TButton::kRollover);
    EXPECT_TRUE(dialog->IsTracked(ok));
    // A second move inside changes no state, so the rollover sound is not played again.
    EXPECT_TRUE(ok->OnMouseMove(TPoint(6, 6)));
    EXPECT_EQ(sounds, (std::vector<std::string>{"roll.ogg?inmemory"}));

    EXPECT_TRUE(ok->OnMouseDown(TPoint(5, 5)));
    EXPECT_EQ(ok->GetState(), TButton::kPressed);
    EXPECT_EQ(ok->GetSelectedLayer(), 1);
    EXPECT_TRUE(ok->OnMouseUp(TPoint(5, 5)));
    EXPECT_EQ(ok->GetState(), TButton::kRollover);
    EXPECT_EQ(Delivered(), (qztest::Journal{"dialog:3:ok@dialog"}));
    // Rollover on entering, then the click sound, then rollover once more because the release puts
    // the button back into that state.
    EXPECT_EQ(sounds, (std::vector<std::string>{"roll.ogg?inmemory", "click.ogg?inmemory", "roll.ogg?inmemory"}));

    // Off the button: back to normal, untracked, silent; the move goes on to other windows.
    sounds.clear();
    EXPECT_FALSE(ok->OnMouseMove(TPoint(100, 5)));
    EXPECT_EQ(ok->GetState(), TButton::kNormal);
    EXPECT_FALSE(dialog->IsTracked(ok));

    // Pressed inside, released outside: nothing is posted.
    EXPECT_TRUE(ok->OnMouseDown(TPoint(5, 5)));
    // The press alone starts the tracking, with no move needed first. It makes no sound either:
    // the pressed sound belongs to the completed click, as the empty list below shows.
    EXPECT_TRUE(dialog->IsTracked(ok));
    // The release lies outside but is still taken, since the button was pressed. It ends the press
    // without a command.
    EXPECT_TRUE(ok->OnMouseUp(TPoint(5, 40)));
    EXPECT_EQ(ok->GetState(), TButton::kNormal);
    EXPECT_FALSE(dialog->IsTracked(ok));
    EXPECT_TRUE(Delivered().empty());
    EXPECT_TRUE(sounds.empty());

    // Hiding a pressed button cancels its click.
    Click(ok);
    // Throws away the command of the full click above, so that the last check sees the cancelled
    // click alone.
    Delivered();
    sounds.clear();
    ok->OnMouseDown(TPoint(5, 5));
    ok->SetVisible(false);
    EXPECT_EQ(ok->GetState(), TButton::kNormal);
    EXPECT_TRUE(ok->OnMouseUp(TPoint(5, 5)));
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(ButtonTest, AToggleFlipsOnEveryClickAndShowsItInItsNormalLook) {
    TButton* toggle = AddButton(dialog, "sound", TButton::kToggle);
    for (bool expected : {true, false, true}) {
        Click(toggle);
        EXPECT_EQ(toggle->GetToggleState(), expected);
        // After a click the pointer is still over the button, so the rollover layers show: 3 when
        // on, 2 when off. Leaving brings back the normal layers, 1 and 0.
        EXPECT_EQ(toggle->GetSelectedLayer(), expected ? 3 : 2);
        toggle->OnMouseLeave();
        EXPECT_EQ(toggle->GetSelectedLayer(), expected ? 1 : 0);
    }
    EXPECT_EQ(Delivered().size(), 3u);
}

TEST_F(ButtonTest, ARadioButtonSwitchesOffOnlyItsOwnGroup) {
    auto* panel = new TWindow();
    panel->SetSize(400, 100);
    dialog->AddChild(panel, true);
    // Added earliest first: A opens a group, D opens the next one.
    TButton* a = AddButton(panel, "A", TButton::kRadio, TRect(0, 0, 20, 20));
    TButton* b = AddButton(panel, "B", TButton::kRadio, TRect(30, 0, 50, 20));
    // A window that is no button in the middle of the first group. It must not cut the group in
    // two: switching A on below still switches C off on its far side.
    auto* label = new TText();
    panel->AddChild(label, true);
    TButton* c = AddButton(panel, "C", TButton::kRadio, TRect(60, 0, 80, 20));
    TButton* d = AddButton(panel, "D", TButton::kRadio, TRect(90, 0, 110, 20));
    TButton* e = AddButton(panel, "E", TButton::kRadio, TRect(120, 0, 140, 20));
    a->AddFlags(TWindow::kBeginGroup);
    d->AddFlags(TWindow::kBeginGroup);
    // One digit for each button from A to E, so "01001" means that B and E are on.
    auto states = [&] {
        std::string s;
        for (TButton* r : {a, b, c, d, e}) s += r->GetToggleState() ? '1' : '0';
        return s;
    };

    // No button of either group is on yet.
    Click(c);
    EXPECT_EQ(states(), "00100");
    // Setting the state from code clears the group just as a click does: C goes off here, and D,
    // being in the other group, leaves A on.
    a->SetToggleState(true);
    d->SetToggleState(true);
    EXPECT_EQ(states(), "10010");
    Click(b);
    EXPECT_EQ(states(), "01010");
    Click(e);
    EXPECT_EQ(states(), "01001");
    // Clicked again, a radio button stays on.
    Click(e);
    EXPECT_EQ(states(), "01001");
    // The group start itself is switched off too.
    Click(a);
    EXPECT_EQ(states(), "10001");

    // Without any group start among the siblings no group is found.
    auto* loose = new TWindow();
    loose->SetSize(100, 100);
    dialog->AddChild(loose, true);
    TButton* x = AddButton(loose, "X", TButton::kRadio, TRect(0, 0, 20, 20));
    TButton* y = AddButton(loose, "Y", TButton::kRadio, TRect(30, 0, 50, 20));
    x->SetToggleState(true);
    Click(y);
    // Y was switched on and X kept its state: with no group start to count from, neither button
    // knows of the other.
    EXPECT_TRUE(x->GetToggleState());
    EXPECT_TRUE(y->GetToggleState());

    // A radio button without a parent only sets itself.
    TButton alone;
    alone.SetKind(TButton::kRadio);
    alone.SetToggleState(true);
    EXPECT_TRUE(alone.GetToggleState());
}

TEST_F(ButtonTest, DarkMaskPixelsLetThePressThrough) {
    // Dark and light differ in a single byte, 0x0A against 0x1E, so the mask's decision hangs on
    // that byte.
    constexpr uint32_t kDark = 0xFF0A0A0A, kLight = 0xFF0A1E0A, kPad = 0xFFFFFFFF;
    // 2 x 2 pixels in rows of 3: dark, light / light, dark.
    auto mask = std::make_shared<FakeTexture>(2, 2, std::vector<uint32_t>{kDark, kLight, kPad, kLight, kDark, kPad}, 3);
    TButton* round = AddButton(dialog, "round", TButton::kPush, TRect(0, 0, 20, 20));
    // The mask is stretched over the button, so each of its pixels covers 10 by 10. Point (15, 15)
    // falls on column 1, row 1, at index 1 * 3 + 1 = 4, which is dark. Counting rows by the width
    // would read index 3, a light pixel, and let the press in.
    round->SetMask(mask);
    EXPECT_EQ(mask->locked, 0);
    ASSERT_TRUE(round->HasMask());

    struct Case {
        TPoint point;
        bool pressed;
    } cases[] = {{TPoint(5, 5), false}, {TPoint(15, 5), true}, {TPoint(5, 15), true}, {TPoint(15, 15), false},
                 {TPoint(19, 0), true},  {TPoint(20, 5), false}, {TPoint(-1, 5), false}};
    for (const Case& c : cases) {
        round->OnMouseDown(c.point);
        EXPECT_EQ(round->GetState() == TButton::kPressed, c.pressed) << c.point.x << "," << c.point.y;
        EXPECT_EQ(dialog->IsTracked(round), c.pressed);
        // Puts the button back to normal and ends its tracking, so a pressed case does not carry
        // over into the next.
        round->OnMouseLeave();
    }

    // A texture that cannot be read leaves the old mask in place.
    round->SetMask(std::make_shared<FakeTexture>(2, 2));
    round->SetMask(nullptr);
    round->OnMouseDown(TPoint(5, 5));
    EXPECT_EQ(round->GetState(), TButton::kNormal);
    // Rows shorter than the image are refused.
    qztest::LogCapture log;
    // Four pixels wide with a pitch of 2. All pixels are light, so if this mask were taken the
    // press at (5, 5) would work. The log line tells of the refusal.
    auto shortRows = std::make_shared<FakeTexture>(4, 2, std::vector<uint32_t>(8, kLight), 2);
    round->SetMask(shortRows);
    EXPECT_EQ(shortRows->locked, 0);
    round->OnMouseDown(TPoint(5, 5));
    EXPECT_EQ(round->GetState(), TButton::kNormal);
    EXPECT_TRUE(log.Contains("cannot read its mask"));
}

TEST_F(ButtonTest, CloseAndSendToParentChooseWhereTheMessagesGo) {
    TButton* close = AddButton(dialog, "cancel", TButton::kPush);
    close->AddFlags(TWindow::kClose);
    EXPECT_FALSE(close->DoCommand());
    // The close request is posted before the command. It names the dialog by its id and has no
    // target, while the command is aimed at the button's parent. The recording dialog just notes
    // the request, so it stays open for the rest of the test.
    EXPECT_EQ(Delivered(), (qztest::Journal{"dialog:1:" + std::string(dialog->GetIdString().CStr()) + "@-",
                                            "dialog:3:cancel@dialog"}));

    // A dialog opened over another: the command goes to the window that opened it.
    auto* inner = new RecordingDialog(journal, "inner");
    // Copied now, because the id is compared further down, when this dialog has been deleted.
    const std::string innerId = inner->GetIdString().CStr();
    world.manager.PushModal(inner);
    auto* panel = new TWindow();
    panel->SetName("panel");
    panel->SetSize(100, 100);
    inner->AddChild(panel, true);
    TButton* up = AddButton(panel, "up", TButton::kPush);
    up->AddFlags(TWindow::kSendToParent);
    TButton* here = AddButton(panel, "here", TButton::kPush, TRect(70, 10, 90, 30));
    EXPECT_FALSE(up->DoCommand());
    EXPECT_FALSE(here->DoCommand());
    // The flag sends "up" to the dialog below. The other command is aimed at the panel, which does
    // not take it, so it climbs to the inner dialog while its target stays the panel.
    EXPECT_EQ(Delivered(), (qztest::Journal{"dialog:3:up@dialog", "inner:3:here@panel"}));

    // An action that closes the button's dialog: the command answers true and its message is
    // dropped, unless it goes to the opener.
    int runs = 0;
    here->SetAction(new CallAction([&](TButton*) {
        ++runs;
        world.manager.PopModal();
    }));
    // Starts from the rollover state, so the normal state found afterwards was really set by the
    // release.
    here->OnMouseMove(TPoint(5, 5));
    here->OnMouseDown(TPoint(5, 5));
    EXPECT_TRUE(here->OnMouseUp(TPoint(5, 5)));
    EXPECT_EQ(runs, 1);
    // The button can still be read although its dialog was popped: popped windows are deleted
    // later, by DeletePendingWindows.
    EXPECT_EQ(here->GetState(), TButton::kNormal);
    EXPECT_TRUE(Delivered().empty());
    world.manager.DeletePendingWindows();

    inner = new RecordingDialog(journal, "inner");
    world.manager.PushModal(inner);
    up = AddButton(inner, "up", TButton::kPush);
    up->AddFlags(TWindow::kSendToParent);
    up->SetAction(new CallAction([&](TButton*) { world.manager.PopModal(); }));
    // True says that the dialog went during the command. The message survives this time because
    // its target, the opener, is still in the tree.
    EXPECT_TRUE(up->DoCommand());
    // The first inner dialog's end was posted when it was deleted.
    EXPECT_EQ(Delivered(), (qztest::Journal{"dialog:6:" + innerId + "@-", "dialog:3:up@dialog"}));
    world.manager.DeletePendingWindows();
}

TEST_F(ButtonTest, AnActionMayReplaceItselfWhileItRuns) {
    TButton* button = AddButton(dialog, "swap", TButton::kPush);
    int first = 0, second = 0;
    // The running action is replaced from inside its own Run. It has to stay alive until Run
    // returns, and the new one must wait for the next command: one run each after two commands.
    button->SetAction(new CallAction([&](TButton* b) {
        ++first;
        b->SetAction(new CallAction([&](TButton*) { ++second; }));
    }));
    EXPECT_FALSE(button->DoCommand());
    EXPECT_FALSE(button->DoCommand());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Delivered().size(), 2u);
}

TEST_F(ButtonTest, PressLeavesTheRolloverWhenTheDialogIsNoLongerOnTop) {
    TButton* opener = AddButton(dialog, "more", TButton::kPush);
    opener->SetAction(new CallAction([&](TButton*) { world.manager.PushModal(new TModalWindow()); }));
    opener->OnMouseMove(TPoint(5, 5));
    opener->OnMouseDown(TPoint(5, 5));
    EXPECT_TRUE(opener->OnMouseUp(TPoint(5, 5)));
    // The pointer never left, but another dialog now covers this one, so the button falls back to
    // normal and is no longer tracked instead of returning to rollover.
    EXPECT_EQ(opener->GetState(), TButton::kNormal);
    EXPECT_FALSE(dialog->IsTracked(opener));
    // The dialog is still in the tree, so its command was posted.
    EXPECT_EQ(Delivered(), (qztest::Journal{"dialog:3:more@dialog"}));
    // Pressed directly (a hot key) while covered: the same answer.
    EXPECT_FALSE(opener->Press());
}

TEST_F(ButtonTest, TheDefaultAndCancelButtonsAreFoundDepthFirst) {
    // The buttons have the same default rectangle and overlap, which does no harm: the search goes
    // by the order of the children and not by position.
    auto make = [&](TWindow* parent, const char* name, uint32_t flags) {
        TButton* b = AddButton(parent, name, TButton::kPush);
        b->AddFlags(flags);
        return b;
    };
    // Siblings in child order C, D1, D2 (each added in front of the earlier ones).
    auto* row = new TWindow();
    dialog->AddChild(row, true);
    TButton* d2 = make(row, "D2", TWindow::kDefault);
    TButton* d1 = make(row, "D1", TWindow::kDefault);
    TButton* c = make(row, "C", TWindow::kCancel);
    FindDefault first;
    dialog->ApplySpider(first, false);
    // The walk goes C, D1 and then stops, as both buttons are known, so D2 is not reached.
    EXPECT_EQ(first.GetDefault(), d1);
    EXPECT_EQ(first.GetCancel(), c);

    // C and D1 in one panel, D2 in a later one: the walk of the first panel ends, the later
    // panel is still searched.
    dialog->RemoveChild(row);
    // Added first and therefore behind the other panel in the list, since new children join the
    // front.
    auto* later = new TWindow();
    dialog->AddChild(later, true);
    auto* earlier = new TWindow();
    dialog->AddChild(earlier, true);
    d2 = make(later, "D2", TWindow::kDefault);
    d1 = make(earlier, "D1", TWindow::kDefault);
    c = make(earlier, "C", TWindow::kCancel);
    FindDefault nested;
    dialog->ApplySpider(nested, false);
    // The later panel is entered although both buttons are known, and its default button replaces
    // D1. The cancel button stays, as that panel has none.
    EXPECT_EQ(nested.GetDefault(), d2);
    EXPECT_EQ(nested.GetCancel(), c);

    // Disabled or hidden buttons do not count.
    d2->SetEnabled(false);
    // Hides the panel and not its buttons: D1 and C drop out because their parent is hidden.
    earlier->SetVisible(false);
    FindDefault none;
    dialog->ApplySpider(none, false);
    EXPECT_EQ(none.GetDefault(), nullptr);
    EXPECT_EQ(none.GetCancel(), nullptr);
    // The row was taken out of the dialog above, so no parent will delete it.
    delete row;
}

TEST_F(ButtonTest, LabelsKindsAndCasts) {
    TButton* button = AddButton(dialog, "named", TButton::kPush);
    // Without a text window below it the button has no label, and setting one is silently ignored,
    // as the next call does.
    EXPECT_EQ(button->GetLabel(), TString());
    button->SetLabel("ignored");

    // Puts the label two levels down, so the button has to search beyond its direct children.
    auto* inner = new TWindow();
    button->AddChild(inner, true);
    auto* label = new TText();
    label->SetName("label");
    inner->AddChild(label, true);
    // A text window shows text only once it has a size and so a text graphic.
    ASSERT_TRUE(label->CreateText("", 50, 20, 0, "__DEFAULT", 12, TColor(0, 0, 0, 1)));
    button->SetLabel("Play");
    EXPECT_EQ(label->GetText(), TString("Play"));
    EXPECT_EQ(button->GetLabel(), TString("Play"));

    EXPECT_STREQ(button->GetClassName(), "TButton");
    // The class itself and both of its bases; the modal window checked below is a relative but no
    // base, so it must be refused.
    for (TClassId id : {TButton::ClassId(), TLayeredWindow::ClassId(), TWindow::ClassId()})
        EXPECT_TRUE(button->IsKindOf(id) && button->IsA(id));
    EXPECT_FALSE(button->IsKindOf(TModalWindow::ClassId()));
    EXPECT_EQ(CastToButton(button), button);
    EXPECT_EQ(CastToButton(inner), nullptr);
    EXPECT_EQ(CastToButton(nullptr), nullptr);
    // The creator makes a new window without a parent, which the pointer therefore owns and
    // deletes.
    std::unique_ptr<TWindow> made(GetWindowCreator(TButton::ClassId()));
    EXPECT_NE(CastToButton(made.get()), nullptr);
}

TEST_F(ButtonTest, ADescriptionGivesLooksFlagsSoundsAndCommand) {
    TAssetManager assets;
    // The registry holds weak references only.
    const std::shared_ptr<TTexture> textures[] = {
        std::make_shared<FakeTexture>(40, 20), std::make_shared<FakeTexture>(60, 30),
        std::make_shared<FakeTexture>(1, 1, std::vector<uint32_t>{0xFF000000})};
    assets.RegisterAsset("up.png", textures[0], false);
    assets.RegisterAsset("over.png", textures[1], false);
    assets.RegisterAsset("mask.png", textures[2], false);
    TWindowScript script;
    world.manager.SetScript(&script);
    // Windows described in Lua are attached to the script's top modal, which is how FindChild on
    // the dialog finds them below.
    script.SetTopModal(dialog);
    lua_State* L = script.GetOwnState();
    ASSERT_EQ(luaL_dostring(L, "kPush, kToggle, kRadio = 0, 1, 2;"
                                                              "Button{ name = 'look', w = 10, h = 10, scale = 0.5,"
                               "        graphics = { 'up.png', '', 'over.png' } }();"
                               "SetBeginGroup(); Button{ name = 'flags', type = kRadio, on = true, default = true,"
                               "        cancel = true, close = true, sendToParent = true, sound = 'click',"
                               "        rolloversound = 'roll', mask = 'mask.png', command = function() end }();"
                               "Button{ name = 'turned', rotate = true, graphics = { 'up.png' } }();"),
              0)
        << lua_tostring(L, -1);

    TButton* look = CastToButton(dialog->FindChild("look", 1));
    ASSERT_NE(look, nullptr);
    // Both placement passes have run by the time the description returns, so neither pending flag
    // is left.
    EXPECT_EQ(look->GetFlags() & (TWindow::kPendingInit | TWindow::kPendingPostChildrenInit), 0u);
    TWindow* first = look->FindChild("image0", 1);
    TWindow* third = look->FindChild("image2", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    // The empty second name makes no child, but it keeps its place in the count: the third picture
    // is "image2" and there is no "image1".
    EXPECT_EQ(look->GetChildren().Size(), 2u);
    // The 60 by 30 picture at scale 0.5. The button was described as 10 by 10 and has grown to
    // hold this larger picture.
    EXPECT_EQ(third->GetRect(), TRect(0, 0, 30, 15));
    EXPECT_EQ(look->GetWidth(), 30);
    EXPECT_EQ(look->GetHeight(), 15);
    EXPECT_EQ(look->GetAction(), nullptr);
    // Writes which picture is visible: "0-" for the first, "-2" for the third.
    auto shown = [&] {
        return std::string(first->GetFlags() & TWindow::kVisible ? "0" : "-") +
               (third->GetFlags() & TWindow::kVisible ? "2" : "-");
    };
    EXPECT_EQ(shown(), "0-");
    look->SetState(TButton::kPressed);
    // Pressed asks for layer 1, which has no picture, so the one shown before stays instead of the
    // button going blank.
    EXPECT_EQ(shown(), "0-");
    look->SetState(TButton::kRollover);
    EXPECT_EQ(shown(), "-2");

    TButton* flags = CastToButton(dialog->FindChild("flags", 1));
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->GetKind(), TButton::kRadio);
    EXPECT_TRUE(flags->GetToggleState());
    const uint32_t all =
        TWindow::kBeginGroup | TWindow::kDefault | TWindow::kCancel | TWindow::kClose | TWindow::kSendToParent;
    // Compared with the whole mask, because a plain test for non-zero would pass with a single
    // flag set.
    EXPECT_EQ(flags->GetFlags() & all, all);
    // SetBeginGroup stands after this button in the script and so marks the next one, not this
    // one.
    EXPECT_EQ(look->GetFlags() & all, 0u);
    EXPECT_EQ(flags->GetSound(TButton::kPressed), TString("click?inmemory"));
    EXPECT_EQ(flags->GetSound(TButton::kRollover), TString("roll?inmemory"));
    EXPECT_TRUE(flags->HasMask());
    EXPECT_NE(dynamic_cast<TButton::LuaAction*>(flags->GetAction()), nullptr);

    TWindow* turned = dialog->FindChild("turned", 1)->FindChild("image0", 1);
    ASSERT_NE(turned, nullptr);
    // The 40 by 20 picture is turned by a quarter, so width and height change places.
    EXPECT_EQ(turned->GetRect(), TRect(0, 0, 20, 40));
    // The script is local and is destroyed before the fixture's manager, which must not keep a
    // pointer to it.
    world.manager.SetScript(nullptr);
}
