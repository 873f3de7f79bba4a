// A dialog described in Lua with push, toggle and radio buttons, driven by synthetic input
// through the window manager: what reaches the dialog's script, in which order, and what the
// keys of the dialog press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/TWindowEvent.h"
#include "core/windows/TButton.h"
#include "core/windows/TMessage.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/ManagerTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"

using namespace OC50;

namespace {

// Closes the Lua text of a name that is spliced between long brackets and runs code of its own.
const char* const kInjectingName = "]] end injected = true function Sneaky() return [[";

class ButtonScenarioTest : public ::testing::Test {
protected:
    ButtonScenarioTest() {
        world.manager.SetScript(&script);
        dialog = new TModalWindow();
        dialog->SetName("dialog");
        world.manager.PushModal(dialog);
        TButton::SetSoundPlayer([this](const TString& name) { sounds.emplace_back(name.CStr()); });

        L = script.GetOwnState();
        lua_pushstring(L, kInjectingName);
        lua_setglobal(L, "kInjectingName");
        Run("kPush, kToggle, kRadio = 0, 1, 2;"
                        "local function at(x, t) t.x = x; t.y = 10; t.w = 20; t.h = 20; return t end;"
            "Window{ name = 'panel', x = 100, y = 100, w = 600, h = 100,"
            "  Button(at(0, { name = 'ok', default = true, close = true, sound = 'click', rolloversound = 'roll' })),"
            "  Button(at(30, { name = 'cancel', cancel = true })),"
            "  Button(at(60, { name = 'mute', type = kToggle })),"
            "  BeginGroup(), Button(at(90, { name = 'A', type = kRadio, on = true })),"
            "  Button(at(120, { name = 'B', type = kRadio })),"
            "  Button(at(150, { name = 'C', type = kRadio })),"
            "  BeginGroup(), Button(at(180, { name = 'D', type = kRadio, on = true })),"
            "  Button(at(210, { name = 'E', type = kRadio })),"
            "  Button(at(240, { name = kInjectingName, command = function() seenName = GetButtonName() end })),"
            "}()");
        panel = dialog->FindChild("panel", 1);
    }
    ~ButtonScenarioTest() override {
        TButton::SetSoundPlayer(nullptr);
        world.manager.SetScript(nullptr);
    }

    std::string Run(const std::string& code) {
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_dostring(L, code.c_str()) != 0) error = lua_tostring(L, -1);
        lua_settop(L, top);
        EXPECT_EQ(error, "");
        return error;
    }

    std::string Global(const char* name) {
        lua_getglobal(L, name);
        std::string value = lua_isnil(L, -1) ? "nil" : lua_isstring(L, -1) ? lua_tostring(L, -1) : "<value>";
        lua_pop(L, 1);
        return value;
    }

    TButton* Button(const char* name) { return CastToButton(panel->FindChild(name, 1)); }

    // The screen point of a button's centre.
    TPoint Centre(const char* name) {
        const TRect r = Button(name)->GetGlobalRect();
        return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    void Send(int kind, TPoint point = TPoint(), int code = 0, uint32_t modifiers = 0) {
        TWindowEvent event = qztest::MakeEvent(kind, point, code);
        event.modifiers = modifiers;
        world.manager.HandleEvent(event);
    }

    void Click(const char* name) {
        const TPoint p = Centre(name);
        Send(TWindowEvent::Move, p);
        Send(TWindowEvent::LeftDown, p);
        Send(TWindowEvent::LeftUp, p);
        Send(TWindowEvent::Move, TPoint(5, 5));
    }

    // The messages that reached the dialog's script, as "type:name", and an emptied queue.
    std::vector<std::string> TakeScriptMessages() {
        world.manager.DeliverMessages();
        return qztest::TakeQueuedMessages(script);
    }

    std::string Radios() {
        std::string s;
        for (const char* name : {"A", "B", "C", "D", "E"}) s += Button(name)->GetToggleState() ? '1' : '0';
        return s;
    }

    qztest::Journal journal;  // outlives the windows that write to it
    qztest::ScreenWorld world;
    TWindowScript script;
    lua_State* L = nullptr;
    TModalWindow* dialog = nullptr;
    TWindow* panel = nullptr;
    std::vector<std::string> sounds;
};

} // namespace

TEST_F(ButtonScenarioTest, ClicksReachTheDialogScriptInOrder) {
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(Button("ok"), nullptr);
    const std::string dialogId = dialog->GetIdString().CStr();

    Click("mute");
    EXPECT_TRUE(Button("mute")->GetToggleState());
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"3:mute"}));

    // A Lua command: its function and action message are queued at once, the command message
    // follows at delivery.
    Click(kInjectingName);
    EXPECT_EQ(TakeScriptMessages(),
              (std::vector<std::string>{std::string("8:LuaAction:") + kInjectingName, std::string("3:") + kInjectingName}));
    Run("for _, command in ipairs(gCommandQueue) do command() end; gCommandQueue = {}");
    EXPECT_EQ(Global("seenName"), kInjectingName);
    EXPECT_EQ(Global("injected"), "nil");
    EXPECT_EQ(Global("Sneaky"), "nil");

    // A close button names itself as the return value and asks for its dialog to close: the
    // dialog takes the request itself and goes; its command and its end reach the script.
    EXPECT_EQ(sounds, (std::vector<std::string>{}));
    Click("ok");
    EXPECT_EQ(sounds, (std::vector<std::string>{"roll?inmemory", "click?inmemory", "roll?inmemory"}));
    EXPECT_EQ(Global("gReturnValue"), "ok");
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"3:ok", "6:" + dialogId}));
    EXPECT_EQ(world.manager.GetTopModal(), world.screen);
}

TEST_F(ButtonScenarioTest, RadioGroupsSwitchOnlyTheirOwnButtons) {
    EXPECT_EQ(Radios(), "10010");
    Click("E");
    EXPECT_EQ(Radios(), "10001");
    Click("B");
    EXPECT_EQ(Radios(), "01001");
    Click("B");
    EXPECT_EQ(Radios(), "01001");
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"3:E", "3:B", "3:B"}));
    // Each normal look shows the on/off state.
    for (const char* name : {"A", "B", "C", "D", "E"})
        EXPECT_EQ(Button(name)->GetSelectedLayer(), Button(name)->GetToggleState() ? 1 : 0) << name;
}

TEST_F(ButtonScenarioTest, EnterAndEscapeRunTheCommandsOfTheDefaultAndCancelButtons) {
    const std::string dialogId = dialog->GetIdString().CStr();
    // The cancel button stays: its command, then the default action (sent at once, while the
    // command waits for delivery).
    Send(TWindowEvent::Char, TPoint(), 27);
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"2:", "3:cancel"}));
    // No pressed look and no sound for a key.
    EXPECT_EQ(Button("cancel")->GetState(), TButton::kNormal);
    EXPECT_TRUE(sounds.empty());

    // Without an enabled cancel button Escape is only the default action; other characters
    // are not the modal's.
    Button("cancel")->SetEnabled(false);
    Send(TWindowEvent::Char, TPoint(), 27);
    Send(TWindowEvent::Char, TPoint(), 'x');
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"2:"}));

    // The default button closes the dialog; it is still in the tree when its command returns.
    Send(TWindowEvent::Char, TPoint(), 13);
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"2:", "3:ok"}));
    EXPECT_EQ(world.manager.GetTopModal(), world.screen);
    EXPECT_TRUE(sounds.empty());
    world.manager.DeletePendingWindows();
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"6:" + dialogId}));
}

TEST_F(ButtonScenarioTest, HotKeysPressTheirButtonAndEatTheCharacter) {
    qztest::LogCapture log;
    auto* field = new qztest::Probe(journal, "field", TRect(0, 0, 10, 10));
    dialog->AddChild(field, true);
    world.manager.SetFocus(field);
    journal.clear();

    dialog->RegisterHotKey("Ctrl-m", "mute");
    dialog->RegisterHotKey("@e", "E");
    dialog->RegisterHotKey("F1", "nothere");

    Send(TWindowEvent::KeyDown, TPoint(), 'M', TWindowEvent::kControl);
    EXPECT_TRUE(Button("mute")->GetToggleState());
    Send(TWindowEvent::Char, TPoint(), 'm');
    Send(TWindowEvent::Char, TPoint(), 'n');
    EXPECT_EQ(journal, (qztest::Journal{"field:key 77", "field:char n"}));
    // Handled by the hot key, the stroke makes no "raw:" message.
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"3:mute"}));
    journal.clear();

    // Without control the key is no hot key: it reaches the script as raw input.
    Send(TWindowEvent::KeyDown, TPoint(), 'M');
    EXPECT_FALSE(TWindow::IsSwallowingNextChar());
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"4:raw:M"}));

    // An "@" key matches with any modifiers.
    Send(TWindowEvent::KeyDown, TPoint(), 'E', TWindowEvent::kShift | TWindowEvent::kAlt);
    EXPECT_TRUE(Button("E")->GetToggleState());
    EXPECT_FALSE(Button("D")->GetToggleState());
    Send(TWindowEvent::Char, TPoint(), 'E');

    // A hot key for a missing button is logged and still eats its character.
    Send(TWindowEvent::KeyDown, TPoint(), -100);
    EXPECT_TRUE(TWindow::IsSwallowingNextChar());
    EXPECT_TRUE(log.Contains("ERROR: Hot key button not found. Button:'nothere'"));
    Send(TWindowEvent::Char, TPoint(), 'q');
    EXPECT_FALSE(TWindow::IsSwallowingNextChar());

    // Removing a key.
    dialog->RegisterHotKey("control-M", "");
    Send(TWindowEvent::KeyDown, TPoint(), 'M', TWindowEvent::kControl);
    EXPECT_TRUE(Button("mute")->GetToggleState());
    TakeScriptMessages();
}

TEST(HotKeyNames, AreNormalised) {
    const char* const cases[][2] = {
        {"Ctrl-s", "ctrl-S"},         {"control-S", "ctrl-S"}, {"ctrl-s", "ctrl-S"},   {"ctrl-shift-x", "shift-ctrl-X"},
        {"shift-ctrl-x", "shift-ctrl-X"}, {"Escape", "escape"}, {"alt-F4", "alt-f4"},  {"F1", "f1"},
        {"@a", "@A"},                 {"@escape", "@escape"},  {"@", "@"},             {"alt-control-shift-1", "shift-ctrl-alt-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(TModalWindow::NormalizeHotKey(c[0]), TString(c[1])) << c[0];
}

TEST_F(ButtonScenarioTest, InputAndMessagesForDestroyedButtonsAreHarmless) {
    qztest::LogCapture log;
    // Pressed, then its dialog's windows are cleared before the release.
    const TPoint ok = Centre("ok");
    Send(TWindowEvent::LeftDown, ok);
    EXPECT_TRUE(dialog->IsTracked(Button("ok")));
    dialog->DeleteChildren();
    Send(TWindowEvent::LeftUp, ok);
    EXPECT_TRUE(dialog->GetTracked().IsEmpty());
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"4:mouse:up"}));

    // A command addressed to a panel that is destroyed before delivery goes to the dialog.
    Run("Window{ name = 'panel', w = 100, h = 100, Button{ name = 'late', w = 20, h = 20 } }()");
    panel = dialog->FindChild("panel", 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(Button("late")->DoCommand());
    dialog->DeleteChildren();
    world.manager.DeletePendingWindows();
    EXPECT_EQ(TakeScriptMessages(), (std::vector<std::string>{"3:late"}));

    // A radio group with nothing switched on, and a Lua command without a script to take it.
    Run("Window{ name = 'panel', w = 100, h = 100,"
        "  BeginGroup(), Button{ name = 'F', type = kRadio, w = 20, h = 20 },"
        "  Button{ name = 'G', type = kRadio, x = 30, w = 20, h = 20, command = function() end } }()");
    panel = dialog->FindChild("panel", 1);
    world.manager.SetScript(nullptr);
    Send(TWindowEvent::LeftDown, Centre("G"));
    Send(TWindowEvent::LeftUp, Centre("G"));
    EXPECT_TRUE(Button("G")->GetToggleState());
    EXPECT_FALSE(Button("F")->GetToggleState());
    EXPECT_TRUE(log.Contains("TWindowManager::OnScriptMessage dumps message"));
    world.manager.SetScript(&script);
}
