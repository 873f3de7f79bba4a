// The dialog API natives and the dialog library's helpers on a window tree under a live window
// manager: text helpers, coordinate codes, colours, style look-ups, look-ups by name, the loader
// map, the movie host and the bad input each must survive.
#include "core/windows/dialog_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/windows/TAssetLoader.h"
#include "core/windows/TButton.h"
#include "core/windows/TFlashHost.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/ManagerTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"

using namespace OC50;

namespace {

// Puts a named modal on a live window manager with a script attached, so that Lua run through Run
// and Eval acts on real windows. The script and the log capture are fresh for each test, so
// globals that a test replaces in Lua do not carry over to the next.
class DialogApiTest : public ::testing::Test {
protected:
    // The script is attached before the modal is pushed, so the manager already has it when the
    // dialog arrives; the tests then find the dialog as the script's current window.
    DialogApiTest() {
        world.manager.SetScript(&script);
        dialog = new TModalWindow();
        dialog->SetName("dialog");
        world.manager.PushModal(dialog);
        // Run and Eval work on this state, so it has to be fetched before the first Run below.
        L = script.GetOwnState();
        // DebugOut discards unless replaced: the tests read what it was given.
        Run("said = {}; function DebugOut(s) table.insert(said, s) end");
    }
    // The factory is static and outlives the test, and a test may have stored a lambda in it that
    // refers to its own locals. The script is detached here because the members are destroyed
    // after this body, script before world, and the manager would otherwise hold a pointer to a
    // destroyed script.
    ~DialogApiTest() override {
        TFlashHost::SetFactory(nullptr);
        world.manager.SetScript(nullptr);
    }

    void Run(const std::string& code) { qztest::RunLua(L, code); }

    // The expression's values joined by "|" (tostring of each).
    std::string Eval(const std::string& expression) {
        // Remembered so that the result or the error text can be dropped at the end, whichever way
        // the chunk ends.
        const int top = lua_gettop(L);
        std::string result = "<error>";
        // select('#') counts nil values too, which the # operator would not do reliably, so
        // "nil|nil" and a trailing nil show up in the result. An expression that gives no value at
        // all yields an empty string. The helpers are locals of the chunk and leave the globals
        // under test alone.
        const std::string code = "local function pack(...) return { n = select('#', ...), ... } end; local t = pack(" +
                                 expression + "); local s = {}; for i = 1, t.n do s[i] = tostring(t[i]) end; "
                                 "return table.concat(s, '|')";
        // A chunk that fails to compile and one that fails while running both leave their message
        // on top of the stack, so one else branch serves both. An error comes back as text
        // starting with "<error> " and so fails the caller's comparison with the reason in view.
        if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0)
            result = lua_tostring(L, -1);
        else
            result = std::string("<error> ") + lua_tostring(L, -1);
        // Comes after the text was copied into result: the pointer from lua_tostring is only good
        // while the value is still on the stack.
        lua_settop(L, top);
        return result;
    }

    // Returns what DebugOut was given since the last call, joined by "|", and starts a new list,
    // so that each check sees only its own messages.
    std::string Said() {
        const std::string text = Eval("table.concat(said, '|')");
        Run("said = {}");
        return text;
    }

    // Declared first, so it is built before the world and the script and destroyed after them.
    qztest::LogCapture log;
    qztest::ScreenWorld world;
    // Declared after world and so destroyed before it, which is why the destructor has to detach
    // it from the manager first.
    TWindowScript script;
    lua_State* L = nullptr;
    // Handed to the manager by PushModal and not deleted by the fixture. A test that pops it must
    // not use this pointer once the pending windows are deleted.
    TModalWindow* dialog = nullptr;
};

// A movie host that plays until stopped and notes what happens to it.
class FakeHost : public TFlashHost {
public:
    // The journal is held by reference and must outlive the host, whose destructor still writes to
    // it. The name is copied, since the movie string belongs to the caller.
    FakeHost(const TString& movie, std::vector<std::string>& journal)
        : TFlashHost(movie), mJournal(journal), mName(movie.CStr()) {}
    ~FakeHost() override { mJournal.push_back(mName + " deleted"); }
    // Notes the three flags as digits in parameter order: "first start 011" means loop off,
    // translate on and input allowed.
    bool Start(bool loop, bool translate, bool allowInput) override {
        mJournal.push_back(mName + " start " + std::to_string(loop) + std::to_string(translate) +
                           std::to_string(allowInput));
        // The movie named "fails" stands for a host that cannot start; with other names the host
        // plays until Stop.
        mPlaying = mName != "fails";
        return mPlaying;
    }
    bool IsPlaying() override { return mPlaying; }
    void Stop() override {
        mJournal.push_back(mName + " stopped");
        mPlaying = false;
    }
    // Ignores the default it is given, so a test can tell an answer from the host ("value of v")
    // from the fallback used when there is no host ("dflt").
    TString GetVariable(const TString& name, const TString&) override { return TString("value of ") + name; }

private:
    std::vector<std::string>& mJournal;
    std::string mName;
    bool mPlaying = false;
};

} // namespace

// The last character of the key name is looked for in the label without regard to case, and the
// first match is wrapped in the label's own case: "F1" marks the 1 of "Help 1", and "a" marks the
// A of "bAnana". A two-byte UTF-8 character is wrapped whole. Without a match, or with an empty
// key or label, the label comes back unchanged.
TEST(DialogTextTest, TagHotKeyUnderlinesTheKeysCharacter) {
    struct Case {
        const char* key;
        const char* label;
        const char* tagged;
    } cases[] = {
        {"ctrl-S", "Save", "<u>S</u>ave"},
        {"@s", "Sound", "<u>S</u>ound"},
        {"alt-A", "bAnana", "b<u>A</u>nana"},
        {"a", "bAnana", "b<u>A</u>nana"},
        {"F1", "Help 1", "Help <u>1</u>"},
        {"x", "Save", "Save"},
        {"", "Save", "Save"},
        {"S", "", ""},
        {"@\xC3\xA9", "caf\xC3\xA9 ok", "caf<u>\xC3\xA9</u> ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(TagHotKey(c.key, c.label).CStr()), c.tagged) << c.key << " " << c.label;
}

// The first ampersand is removed and the character after it becomes an "@" key. In "a&&b" that
// character is the second ampersand, which stays in the label. An ampersand at the end, or one
// before a multi-byte character, is removed too but gives no key.
TEST(DialogTextTest, StripKeyFromLabelTakesTheFirstAmpersand) {
    struct Case {
        const char* label;
        const char* stripped;
        const char* key;
    } cases[] = {
        {"&Options", "Options", "@O"},
        {"Sa&ve", "Save", "@v"},
        {"Save", "Save", ""},
        {"End&", "End", ""},
        {"&", "", ""},
        {"a&&b", "a&b", "@&"},
        {"&\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Fresh strings for each case, so that a key left from the case before cannot pass for an
        // answer.
        TString stripped, key;
        StripKeyFromLabel(c.label, stripped, key);
        EXPECT_EQ(std::string(stripped.CStr()), c.stripped) << c.label;
        EXPECT_EQ(std::string(key.CStr()), c.key) << c.label;
    }
}

// A centre code is an offset from 80000 added to (parent - own) / 2: 79990 with sizes 101 and 800
// gives 349 - 10 = 339, the half being rounded down. A far edge code is an offset from 160000
// added to the parent's size, without taking off the window's own: 159950 gives 800 - 50 = 750.
// The rows also fix the limits: 39999 is still a plain coordinate, 40000 already counts from the
// centre and 120000 already from the far edge.
TEST(DialogTextTest, CoordinateCodesCountFromTheCentreOrTheFarEdge) {
    struct Case {
        int value, own, parent, resolved;
    } cases[] = {
        {80000, 100, 800, 350},  {80010, 100, 800, 360},  {79990, 101, 800, 339}, {40000, 100, 800, -39650},
        {160000, 100, 800, 800}, {159950, 100, 800, 750}, {120000, 50, 600, -39400}, {39999, 100, 800, 39999},
        {-5, 100, 800, -5},      {0, 100, 800, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePositionCode(c.value, c.own, c.parent), c.resolved) << c.value;
}

TEST_F(DialogApiTest, EveryNativeAndLibraryFunctionIsBound) {
    const char* names[] = {
        // natives
        "RandRange", "RandFloat", "LoaderReset", "_Load", "_Unload", "PostCreate", "GetLabel", "_RegisterHotkey",
        "SetLabel", "TagHotKey", "_SetBitmap", "SetPosition", "PlaySound", "SetCommand", "StripKeyFromLabel",
        "SetWindowName", "FillRect", "GetTimer", "GetConfig", "IsEnabled", "DoSelectLayer", "SetWindowVisible",
        "GetButtonToggleState", "SetButtonToggleState", "PopWindow", "RealSetFocus", "StringToClipboard",
        "UpdateWindow", "PushModal", "ClearModalChildren", "GetWindowDepth", "DoPopModal", "HandleGetMessage",
        "GenericCreate", "CreateNamedMessage", "CreateCloseMessage", "PostMessage", "PostMessageToParent",
        "_GetString", "_StartMovie", "_IsMoviePlaying", "IsMovieReady", "StopMovie", "_GetMovieVariable",
        "_SetMovieVariable", "ImageLoaded", "DestroyWindow", "DoFitToChildren",
        // library
        "MakeDialog", "DoWindow", "Creating", "CustomCreator", "Group", "BeginGroup", "SetBeginGroup", "GetTag",
        "SetDefaultStyle", "SetStyle", "AppendStyle", "ModifyStyle", "PopStyle", "SetFocus", "SetDefault",
        "SelectLayer", "FitToChildren", "DistributeX", "DistributeY", "Color", "FColor", "Push", "Pop", "ReadFile",
        "DoModal", "DoMainWindow", "SwapToModal", "DisplayDialog", "WaitForCloseMessage", "PopModal", "CloseWindow",
        "ModalReturn", "WaitForMessage", "FlushMessages", "Pause", "Yield", "GetClosure", "GetString", "SetBitmap",
        "SetState", "RegisterHotkey", "Load", "Unload", "DelayedUnload", "Flush", "StartMovie", "IsMoviePlaying",
        "SetMovieVariable", "GetMovieVariable", "DisplaySplash", "Gosub", "Returnsub", "GotoFrame", "GotoTimeline",
        "FB_SetState", "Facebook_StartLogin", "Facebook_RemoveRequest", "SetGlobalIntPreference", "CommitQueuedSaves",
        // window types ("Slider" comes with the slider control)
        "Bitmap", "Button", "Text", "TextEdit", "Window",
    };
    // An unbound global reads as nil in Lua, so a missing function gives "nil" here rather than an
    // error, and the message names it. Only the binding is checked, not what the function does.
    for (const char* name : names) EXPECT_EQ(Eval(std::string("type(") + name + ")"), "function") << name;
}

TEST_F(DialogApiTest, TheLibraryHelpersAnswerAsDocumented) {
    // Text helpers from Lua: the label of StripKeyFromLabel is its last argument.
    EXPECT_EQ(Eval("StripKeyFromLabel('ignored', '&Open')"), "Open|@O");
    // Two empty strings, the label and the key, with the separator between them.
    EXPECT_EQ(Eval("StripKeyFromLabel()"), "|");
    // Arguments beyond the label are ignored.
    EXPECT_EQ(Eval("TagHotKey('ctrl-s', 'Save', 'third')"), "<u>S</u>ave");
    // Values that are not strings must give an empty label instead of raising an error.
    EXPECT_EQ(Eval("TagHotKey(nil, {})"), "");

    // Each pair is a list of Lua expressions and their joined values. Color divides by 255, so 51
    // becomes 0.2 and 127.5 becomes 0.5, and a missing or false alpha counts as 1. RandRange(-1,
    // -1) shows that the result is read as an unsigned 32-bit number, and RandRange(10, 3) that
    // the bounds may come in either order. select('#', ...) tells a function that returns nothing
    // from one that returns nil.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"unpack(Color(255, 0, 0))", "1|0|0|1"},
        {"unpack(FColor(1, 0, 0))", "1|0|0|1"},
        {"unpack(Color(0, 255, 51, 127.5))", "0|1|0.2|0.5"},
        {"unpack(Color(255, 255, 255, false))", "1|1|1|1"},
        {"kPushButtonAlignment, kRadioButtonAlignment, kToggleButtonAlignment", "5|4|5"},
        {"kCenter, kMax, kDefault, kAllLayers, kTimePause, kTimeDefault", "80000|160000|128|-1|-1|-2"},
        {"kNoWrap, kVAlignBottom, kHAlignRight", "16|8|2"},
        {"kMaxLevel, kHiscoreAnonymous, kGameVersion", "maxlevel|hiscoreanon|version"},
        {"gCurID, gReturnValue, type(idtable), type(gAnimData), type(gClosedWindows)", "100|nil|table|table|table"},
        {"FB_GetScreenWidth(), FB_GetTopModalWindow(), IsModalWindowOpen(), Facebook_IsVersionTwo()", "0||false|false"},
        {"GetGlobalIntPreference(), GetModalWindowTime(), select('#', CommitQueuedSaves())", "0|0|0"},
        {"_GetString('#as written', 'a', 'b', 'c', 'd', 'e')", "as written"},
        {"GetConfig('nosuchsetting', 'fallback'), IsEnabled('nosuchsetting')", "fallback|false"},
        {"RandRange(-1, -1)", "4294967295"},
        {"RandRange(10, 3) >= 3 and RandRange(10, 3) <= 10", "true"},
        {"GetTimer() >= 0", "true"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;

    // DistributeX spreads n points over the width of the window made last.
    Run("gDialogWidth = 300; gDialogHeight = 100");
    // n points leave n + 1 equal gaps, so none lies on an edge: 300 / 3 puts two points at 100 and
    // 200, and 100 / 4 puts three at 25, 50 and 75.
    EXPECT_EQ(Eval("unpack(DistributeX(2))"), "100|200");
    EXPECT_EQ(Eval("unpack(DistributeY(3))"), "25|50|75");
}

TEST_F(DialogApiTest, GetTagFollowsTheDefaultStyleAndItsParentsAndSurvivesALoop) {
    // The look-up chain is the description itself, then mid as the default style, then base as its
    // parent. The false in mid.hidden is there to show that the search passes over it.
    Run("base = { font = 'base', size = 10 }; mid = { parent = base, color = 'red', hidden = false };"
        "SetDefaultStyle(mid)");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GetTag({ font = 'own' }, 'font')", "own"},
        {"GetTag({}, 'color')", "red"},
        {"GetTag({}, 'size')", "10"},
        // A false value is not found: the search goes on.
        {"GetTag({ font = false }, 'font')", "base"},
        {"GetTag({}, 'hidden')", "nil"},
        // With nested given the default style is not consulted, only the table's parents.
        {"GetTag({ parent = base }, 'color', true)", "nil"},
        {"GetTag({ parent = base }, 'size', true)", "10"},
        {"GetTag(nil, 'font'), GetTag(5, 'font')", "nil|nil"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;

    // The default style leads into a table that is its own parent. A look-up that followed parents
    // without a limit would hang here instead of failing.
    Run("loop = { }; loop.parent = loop; other = { parent = loop }; SetDefaultStyle(other)");
    // Reaches the loop by way of the default style.
    EXPECT_EQ(Eval("GetTag({}, 'missing')"), "nil");
    // Reaches the same loop directly, as the table's own parent, with the default style left out.
    EXPECT_EQ(Eval("GetTag(loop, 'missing', true)"), "nil");
}

TEST_F(DialogApiTest, StylesAndGroupsShapeTheDescriptions) {
    // Styles act on the entries that follow them. SetStyle gives size 50 by 20; AppendStyle adds y
    // = 100 on top, which places c; ModifyStyle changes that added style, so d is 40 high. One
    // PopStyle therefore undoes both, and e is back at y = 0 and height 20.
    Run("Window{ name = 'panel', x = 0, y = 0, w = 400, h = 300,"
        "  SetStyle({ w = 50, h = 20 }),"
        "  Group{ Button{ name = 'a', x = 0, y = 0 }, BeginGroup(), Button{ name = 'b', x = 60, y = 0, type = kRadio } },"
        "  AppendStyle({ y = 100 }),"
        "  Button{ name = 'c', x = 0 },"
        "  ModifyStyle({ h = 40 }),"
        "  Button{ name = 'd', x = 60 },"
        "  PopStyle(),"
        "  Button{ name = 'e', x = 120 },"
        "}()");
    // The rectangles hold edges, not sizes: d at x = 60, y = 100 with size 50 by 40 is (60, 100,
    // 110, 140).
    struct Expect {
        const char* name;
        TRect rect;
    } expected[] = {
        {"a", TRect(0, 0, 50, 20)},   {"b", TRect(60, 0, 110, 20)},   {"c", TRect(0, 100, 50, 120)},
        {"d", TRect(60, 100, 110, 140)}, {"e", TRect(120, 0, 170, 20)},
    };
    TWindow* panel = dialog->FindChild("panel", 1);
    ASSERT_NE(panel, nullptr);
    for (const Expect& e : expected) {
        TWindow* w = panel->FindChild(e.name, 1);
        ASSERT_NE(w, nullptr) << e.name;
        EXPECT_EQ(w->GetParent(), panel) << e.name << ": a group has no window of its own";
        EXPECT_EQ(w->GetRect(), e.rect) << e.name;
    }
    // BeginGroup makes no window; it marks the next one described. Button a comes before it and so
    // stays unmarked.
    EXPECT_TRUE(panel->FindChild("b", 1)->GetFlags() & TWindow::kBeginGroup);
    EXPECT_FALSE(panel->FindChild("a", 1)->GetFlags() & TWindow::kBeginGroup);
    // The description's style ends with it.
    EXPECT_EQ(Eval("next(gCurrentDefaultStyle)"), "nil");

    // Holes end the children; entries that are no builder are skipped and said.
    Run("Window{ name = 'holes', Window{ name = 'one' }, 5, 'text', Window{ name = 'two' }, nil, Window{ name = 'three' } }()");
    // Positional entries are counted from 1, without the name field: one is 1, the number 2, the
    // string 3 and two 4. The nil at 5 ends the list, so three is not created.
    TWindow* holes = dialog->FindChild("holes", 1);
    ASSERT_NE(holes, nullptr);
    EXPECT_NE(holes->FindChild("two", 1), nullptr);
    EXPECT_EQ(holes->FindChild("three", 1), nullptr);
    EXPECT_EQ(Said(), "MakeDialog: entry 2 is a number, not a builder; skipped|"
                      "MakeDialog: entry 3 is a string, not a builder; skipped");
}

TEST_F(DialogApiTest, WindowsFoundByNameAndWindowsOfOtherKinds) {
    // One window for each answer the look-ups can give: a button with a Text child, one without, a
    // toggle button, a plain Text, and a window that is neither text nor button.
    Run("Window{ name = 'panel', x = 0, y = 0, w = 400, h = 300,"
        "  Button{ name = 'ok', x = 10, y = 10, w = 50, h = 20, Text{ name = 'label', w = 50, h = 20 } },"
        "  Button{ name = 'bare', x = 70, y = 10, w = 50, h = 20 },"
        "  Button{ name = 'mute', x = 130, y = 10, w = 50, h = 20, type = kToggle },"
        "  Text{ name = 'title', x = 0, y = 50, w = 100, h = 20 },"
        "  Window{ name = 'box', x = 0, y = 0, w = 100, h = 50 },"
        "}()");
    // The last two calls name a window without a label and no window at all; both must pass
    // without an error, or Run would stop the test's script here.
    Run("SetLabel('ok', 'Okay'); SetLabel('title', 'Title'); SetLabel('box', 'ignored'); SetLabel('nothere', 'x')");
    // GetLabel answers with an explanatory string, not nil, when the name is unknown or belongs to
    // another kind of window. The depth of 2 counts the screen and the dialog on it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GetLabel('ok')", "Okay"},
        {"GetLabel('bare')", ""},
        {"GetLabel('title')", "Title"},
        {"GetLabel('box')", "box_is_not_a_TText_window_or_TButton"},
        {"GetLabel('nothere')", "nothere_is_not_found"},
        {"ImageLoaded('box'), ImageLoaded('nothere')", "false|false"},
        // 0 is true in Lua: the window is shown.
        {"SetWindowVisible('box', 0), SetWindowVisible('nothere', true)", "true|false"},
        {"GetButtonToggleState('mute'), GetButtonToggleState('box')", "false|false"},
        {"GetWindowDepth()", "2"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    // The box is a child of panel and not of the dialog itself, so the search has to go deeper
    // than one level.
    TWindow* box = dialog->FindChild("box", -1);
    EXPECT_TRUE(box->GetFlags() & TWindow::kVisible);
    Run("SetWindowVisible('box', false)");
    EXPECT_FALSE(box->GetFlags() & TWindow::kVisible);
    // A number is accepted as the state, and 1 switches the button on.
    Run("SetButtonToggleState('mute', 1)");
    EXPECT_EQ(Eval("GetButtonToggleState('mute')"), "true");

    // Coordinate codes against the parent: centred across, top edge on the parent's bottom.
    Run("SetPosition('box', kCenter, kMax)");
    // The panel is 400 by 300 and the box 100 by 50, so x = (400 - 100) / 2 = 150 and y = 300; the
    // box then lies just below the panel's visible area.
    EXPECT_EQ(box->GetRect(), TRect(150, 300, 250, 350));
    Run("SetPosition('box', 7, 8)");
    // Plain coordinates move the window and keep its size: 7 + 100 = 107 and 8 + 50 = 58.
    EXPECT_EQ(box->GetRect(), TRect(7, 8, 107, 58));

    // Focus by name under the current window; no match leaves no window focused.
    Run("RealSetFocus('title')");
    EXPECT_EQ(world.manager.GetFocus(), dialog->FindChild("title", -1));
    Run("SetFocus('nothere')");
    EXPECT_EQ(world.manager.GetFocus(), nullptr);

    // A command: a function replaces the old one; no function changes nothing.
    TButton* ok = CastToButton(dialog->FindChild("ok", -1));
    Run("SetCommand('ok', function() end)");
    // Kept to compare by address further down: a refused SetCommand must leave this very object in
    // place, not an equal new one.
    TButton::Action* action = ok->GetAction();
    ASSERT_NE(action, nullptr);
    // A value that is no function, a missing argument and an unknown button; none of the three may
    // touch the command of ok.
    Run("SetCommand('ok', 5); SetCommand('ok'); SetCommand('nothere', function() end)");
    EXPECT_EQ(ok->GetAction(), action);
    EXPECT_TRUE(log.Contains("ERROR: SetCommand('ok') needs a function; the command stays"));

    // DestroyWindow: a child goes at the next safe point; the top modal and the root stay.
    Run("DestroyWindow('box'); DestroyWindow('dialog'); DestroyWindow('nothere')");
    // Destruction is deferred, so the box goes only here, and the pointer box must not be used
    // from this point on.
    world.manager.DeletePendingWindows();
    EXPECT_EQ(dialog->FindChild("box", -1), nullptr);
    EXPECT_EQ(world.manager.GetTopModal(), dialog);
    EXPECT_TRUE(log.Contains("ERROR: DestroyWindow('dialog') names a window of the modal stack; use PopModal"));
    // Makes the screen the script's top modal for one call, so that DestroyWindow is tried on the
    // root itself. The manager's own stack still has the dialog on top.
    script.SetTopModal(world.screen);
    Run("DestroyWindow('" + std::string(world.screen->GetName().CStr()) + "')");
    // Put back before the calls below, which expect the dialog as the script's modal.
    script.SetTopModal(dialog);

    // DoPopModal of a name that no modal bears pops nothing.
    Run("DoPopModal('nosuchmodal'); PopModal('nosuchmodal')");
    // Checked after both the native and the library function, since each takes a name.
    EXPECT_EQ(world.manager.GetTopModal(), dialog);

    // ClearModalChildren hands the children to deferred destruction and empties the modal.
    TWindow* panel = dialog->FindChild("panel", 1);
    Run("ClearModalChildren()");
    // Has to be asked before the pending windows are deleted, while the pointer to panel is still
    // good.
    EXPECT_TRUE(world.manager.IsPendingDestruction(panel));
    world.manager.DeletePendingWindows();
    EXPECT_EQ(dialog->FindChild("panel", -1), nullptr);
    // Emptying the modal also shrinks its rectangle to nothing, while the dialog stays the
    // script's current window.
    EXPECT_EQ(dialog->GetRect(), TRect(0, 0, 0, 0));
    EXPECT_EQ(script.GetCurrentWindow(), dialog);
}

TEST_F(DialogApiTest, MessagesThatAreNoMessageObjectsAreRefused) {
    // The base for the counts below: setting up the fixture may already have queued messages.
    const size_t queued = world.manager.GetQueuedMessageCount();
    // The table carries a type number that a close message has as well, yet a plain table is not a
    // message object and is refused like the number and the missing argument.
    Run("PostMessage(5); PostMessage({ type = 1 }); PostMessage()");
    EXPECT_EQ(world.manager.GetQueuedMessageCount(), queued);
    EXPECT_TRUE(log.Contains("ERROR: PostMessage needs a message object, not a number; nothing posted"));
    // The top modal has a parent (the screen), which gets the message.
    Run("PostMessageToParent(CreateNamedMessage(kUserMessageBase, 'up'))");
    // Exactly one more than before: the message for the parent was queued, and the refused ones
    // left nothing behind.
    EXPECT_EQ(world.manager.GetQueuedMessageCount(), queued + 1);
    Run("PostMessageToParent('x')");
    EXPECT_TRUE(log.Contains("ERROR: PostMessageToParent needs a message object, not a string; nothing posted"));
    // The screen alone: no parent to post to.
    Run("DoPopModal('" + std::string(dialog->GetIdString().CStr()) + "')");
    Run("PostMessageToParent(CreateNamedMessage(kUserMessageBase, 'nowhere'))");
    // The count is the same as before the pop, so the message without a receiver was dropped and
    // not queued for someone else.
    EXPECT_EQ(world.manager.GetQueuedMessageCount(), queued + 1);
    EXPECT_TRUE(log.Contains("ERROR: PostMessageToParent without a top modal or its parent; nothing posted"));
    // The popped dialog may be gone after this, so the remaining checks use only the screen.
    world.manager.DeletePendingWindows();
    EXPECT_EQ(Eval("CreateCloseMessage().type"), "1");
    // A close message made without arguments names the current top modal by its id string, which
    // is the screen now that the dialog is popped.
    EXPECT_EQ(Eval("CreateCloseMessage().name"), world.screen->GetIdString().CStr());
}

TEST_F(DialogApiTest, DisplayDialogWithoutAScriptAborts) {
    // Five forms of an empty script: no argument, a number, an empty table, an empty string and
    // false as the first entry.
    for (const char* call : {"DisplayDialog()", "DisplayDialog(5)", "DisplayDialog({})", "DisplayDialog({ '' })",
                             "DisplayDialog({ false })"}) {
        // The call has to return no value and raise no error, which Eval would report as text.
        EXPECT_EQ(Eval(call), "") << call;
        EXPECT_EQ(Said(), "DisplayDialog called with empty script; aborting") << call;
    }
    // The call must give up before it pushes a modal.
    EXPECT_EQ(world.manager.GetTopModal(), dialog);
}

TEST_F(DialogApiTest, LoadersAreKeptByScriptAndArgument) {
    qztest::MemoryFiles files;
    // A list whose Load function does nothing: the file is found, but there is nothing in it to
    // load.
    files.Add("lists/none.lua", "function Load( list ) end");
    // Loaders are kept under "script:argument". A missing argument and false both count as empty,
    // so the last two calls share the key "lists/none.lua:".
    Run("_Load('missing.lua', 'x'); Load('lists/none.lua'); Load('lists/none.lua', false)");
    EXPECT_TRUE(log.Contains("TAssetLoader: asset list missing.lua not found"));
    TAssetLoader* missing = script.FindLoader("missing.lua:x");
    TAssetLoader* none = script.FindLoader("lists/none.lua:");
    // A loader is kept even though its list file was not found, so a later Load or Unload with the
    // same key finds it.
    EXPECT_NE(missing, nullptr);
    EXPECT_NE(none, nullptr);
    // The same key reuses its loader.
    Run("Load('missing.lua', 'x')");
    EXPECT_EQ(script.FindLoader("missing.lua:x"), missing);
    Run("LoaderReset()");
    // LoaderReset keeps the loaders themselves; the same object is still there under its key.
    EXPECT_EQ(script.FindLoader("missing.lua:x"), missing);

    // Delayed unloads run in the order given, at Flush.
    Run("local unload = _Unload; order = {}; function _Unload(s, a) table.insert(order, s .. ':' .. a) unload(s, a) end;"
        "DelayedUnload('missing.lua', 'x'); DelayedUnload('lists/none.lua')");
    // DelayedUnload has only noted the request so far.
    EXPECT_NE(script.FindLoader("missing.lua:x"), nullptr);
    // The second Flush must find nothing left to do; if the list were not emptied, the names would
    // appear twice in order.
    Run("Flush(); Flush()");
    // The wrapper joins the argument with "..", which would raise an error on nil, so this also
    // shows that a missing argument arrives as an empty string.
    EXPECT_EQ(Eval("table.concat(order, ',')"), "missing.lua:x,lists/none.lua:");
    EXPECT_EQ(script.FindLoader("missing.lua:x"), nullptr);
    EXPECT_EQ(script.FindLoader("lists/none.lua:"), nullptr);
    // Unloading a key that has no loader must be harmless.
    Run("Unload('never', 'loaded')");
}

TEST_F(DialogApiTest, OneMovieHostAtATime) {
    // No movie player: a start fails and holds nothing.
    EXPECT_EQ(Eval("_StartMovie('intro.swf', true, false), _IsMoviePlaying(), IsMovieReady()"), "false|false|false");
    EXPECT_EQ(script.GetMovieHost(), nullptr);
    // Without a host the caller's default comes back, and setting a variable reports false.
    EXPECT_EQ(Eval("_GetMovieVariable('v', 'dflt'), _SetMovieVariable('v', 'x')"), "dflt|false");
    Run("StopMovie()");

    // Must outlive each host made below, so the last movie has to be stopped before this test
    // returns.
    std::vector<std::string> journal;
    // The caller of the factory owns the new host and deletes it, as the "deleted" entries below
    // show.
    TFlashHost::SetFactory([&](const TString& movie) { return new FakeHost(movie, journal); });
    EXPECT_EQ(Eval("_StartMovie('', true, true)"), "false");
    EXPECT_TRUE(log.Contains("Warning: TFlashHost: StartMovie names no movie; none started"));
    // The 0 counts as true, as it does in Lua, which is where the last 1 of "first start 011"
    // comes from.
    EXPECT_EQ(Eval("_StartMovie('first', true, 0)"), "true");
    EXPECT_EQ(Eval("_IsMoviePlaying(), IsMovieReady(), _GetMovieVariable('v', 'dflt'), _SetMovieVariable('v', 'x')"),
              "true|true|value of v|true");
    // A second start stops and deletes the first host before it makes its own.
    EXPECT_EQ(Eval("_StartMovie('second', false, false)"), "true");
    // The list begins with "first", so the empty name before it did not start a host.
    EXPECT_EQ(journal, (std::vector<std::string>{"first start 011", "first stopped", "first deleted",
                                                 "second start 000"}));
    journal.clear();
    // A start that fails deletes its host.
    EXPECT_EQ(Eval("_StartMovie('fails', false, false)"), "false");
    EXPECT_EQ(journal, (std::vector<std::string>{"second stopped", "second deleted", "fails start 000",
                                                 "fails deleted"}));
    // After a failed start neither the old host nor the new one is held.
    EXPECT_EQ(script.GetMovieHost(), nullptr);
    journal.clear();
    EXPECT_EQ(Eval("_StartMovie('third', false, false)"), "true");
    // StopMovies is called from C++ here, outside a Lua call that would tidy up after it, so it
    // must leave the stack as it found it.
    const int top = lua_gettop(L);
    script.StopMovies();
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(journal, (std::vector<std::string>{"third start 000", "third stopped", "third deleted"}));
    EXPECT_EQ(Eval("_IsMoviePlaying()"), "false");
}

TEST_F(DialogApiTest, WrappersAndKeyframeHelpers) {
    // The library looks up its natives by global name at call time, so a Lua function put in their
    // place records what the wrapper passes on. SetState turns true and false into 1 and 0 and
    // leaves numbers and strings as they are; kLevel stands for the name "level".
    Run("calls = {}; function _SetState(n, v) table.insert(calls, n .. '=' .. v) end;"
        "SetState('mute', true); SetState('mute', false); SetState(kLevel, 3); SetState(7, 'x')");
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "mute=1,mute=0,level=3,7=x");
    Run("function _GetString(l, a, b, c, d, e) return table.concat({ l, a, b, c, d, e }, ',') end");
    // nil and false become empty strings. true must arrive as text, because table.concat raises an
    // error on a boolean.
    EXPECT_EQ(Eval("GetString('L', 1, nil, false, true, 'e')"), "L,1,,,true,e");
    Run("registered = {}; function _RegisterHotkey(k, c) table.insert(registered, k .. '>' .. c) end;"
        "RegisterHotkey('F1', 'help'); RegisterHotkey(nil, 'x'); RegisterHotkey('F2')");
    // A call that lacks the key or the command is not passed on to the native.
    EXPECT_EQ(Eval("table.concat(registered, ',')"), "F1>help");
    Run("function _SetBitmap(n, i, s) lastScale = s end; SetBitmap('a', 'b'); scale1 = lastScale; SetBitmap('a', 'b', 2)");
    // The scale is 1 when it is left out.
    EXPECT_EQ(Eval("scale1, lastScale"), "1|2");

    Run("thisAnim = { current = { a = 'walk', kf = 4 }, stack = {} };"
        "Gosub('wave', 2)");
    // Gosub saves the current position on the stack and asks for frame 2 of wave.
    EXPECT_EQ(Eval("#thisAnim.stack, thisAnim.switchtotimeline, thisAnim.jumpto"), "1|wave|2");
    Run("Returnsub()");
    // Returnsub goes back to the saved timeline at the frame after the call, 4 + 1 = 5, so that
    // the keyframe with the Gosub is not run again.
    EXPECT_EQ(Eval("#thisAnim.stack, thisAnim.switchtotimeline, thisAnim.jumpto"), "0|walk|5");
    Run("Returnsub()");
    // With nothing to return to, the call logs an error and does not raise one, so the script goes
    // on.
    EXPECT_TRUE(log.Contains("Error! Animation stack empty, but Returnsub() was called!"));
    Run("GotoFrame(9); GotoTimeline('idle')");
    // Without a frame GotoTimeline leaves jumpto alone, so the 9 set by GotoFrame is still there.
    EXPECT_EQ(Eval("thisAnim.jumpto, thisAnim.timeline"), "9|idle");
    Run("GotoTimeline('run', 3)");
    // A frame given to GotoTimeline replaces the 9 from before.
    EXPECT_EQ(Eval("thisAnim.jumpto, thisAnim.timeline"), "3|run");
}
