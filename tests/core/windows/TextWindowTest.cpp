// Text windows and text fields inside a dialog of a running platform: labels translated through
// the string table it loaded, links pressing the dialog's buttons, and the field's editing, with
// the clipboard the platform's window layer would answer.
#include "core/render/TTextGraphic.h"
#include "core/shell/PlatformFixture.h"
#include "core/shell/TWindowEvent.h"
#include "core/windows/TButton.h"
#include "core/windows/TMessage.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TTextEdit.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "core/windows/TWindowStyle.h"
#include "core/windows/TXSellWindow.h"
#include "tests/core/windows/ManagerTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// A spreadsheet with a single row: the key menu_play in the first cell, its text in the second.
// Any other key a test uses counts as missing.
const char* const kStrings =
    "<?xml version=\"1.0\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    " <Worksheet ss:Name=\"Strings\"><Table ss:ExpandedColumnCount=\"2\">\n"
    "  <Row><Cell><Data ss:Type=\"String\">menu_play</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Play the game</Data></Cell></Row>\n"
    " </Table></Worksheet>\n"
    "</Workbook>\n";

// A field that counts the refusals it is told of.
class CountingEdit : public TTextEdit {
public:
    // Counts and then lets the base class decide, so the field behaves exactly as a plain
    // TTextEdit.
    bool AllowEdit(int action, int character) override {
        if (action == kRefused) ++refusals;
        return TTextEdit::AllowEdit(action, character);
    }
    int refusals = 0;
};

// Each test gets its own platform, window manager and Lua script, with a modal dialog that fills
// an 800 by 600 screen. Windows are mostly made by running Lua descriptions and then looked up by
// name in that dialog.
class TextWindowTest : public qztest::PlatformFixture {
protected:
    // Files and service hooks must be in place before StartPlatform, which loads the string table
    // and creates the manager and its script through them.
    void SetUp() override {
        PlatformFixture::SetUp();
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement.
        std::ofstream(File("assets/strings.xml")) << kStrings;
        std::filesystem::create_directories(File("assets/xsell"));
        // The entries differ on purpose: a plain colour, one with a leading '#', and one with
        // neither colour nor link text. There is no sitelink either.
        std::ofstream(File("assets/xsell/xsell.xml"))
            << "<xsell><gameinfo description='First' linktext='Get it' color='ff8800' link='ftp://one'/>"
               "<gameinfo description='Second' linktext='More' color='#ff8800' link='ftp://two'/>"
               "<gameinfo description='Third' link='ftp://three'/>"
               "<centertext text1='Top' text2='Bottom'/></xsell>";
        std::string many = "<xsell><sitelink link='ftp://site'/>";
        // Nine entries, more than the panel takes, each with a double quote in its colour that
        // would end the attribute it is written into.
        for (int i = 1; i <= 9; ++i)
            many += "<gameinfo description='G" + std::to_string(i) + "' linktext='x' color='12345\"' link='ftp://" +
                    std::to_string(i) + "'/>";
        std::ofstream(File("assets/xsell/many.xml")) << many << "</xsell>";
        std::ofstream(File("assets/xsell/bad.xml")) << "this is not < xml";
        std::ofstream(File("assets/xsell/other.xml")) << "<other><gameinfo description='x'/></other>";
        PlatformServices().createWindowManager = [] { return std::make_shared<TWindowManager>(); };
        PlatformServices().createWindowScript = [](TWindowManager* m) { m->SetScript(new TWindowScript); };
        PlatformServices().enableScriptLabels = [](TWindowManager* m) { m->SetScriptFlag(true); };
        // Reads the fixture's member at the time of the paste, so a test only has to assign
        // clipboard. The length is passed along, so the text is not measured up to its first zero
        // byte.
        PlatformServices().getClipboardText = [this](TString* text) {
            *text = TString(clipboard.c_str(), static_cast<int>(clipboard.size()));
            return true;
        };
        StartPlatform();
        manager = TPlatform::GetInstance()->GetWindowManager();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use manager
        // and script unchecked.
        ASSERT_NE(manager, nullptr);
        script = manager->GetScript();
        ASSERT_NE(script, nullptr);
        auto* screen = new TScreen();
        manager->SetRootWindow(screen);
        screen->SetSize(800, 600);
        dialog = new TModalWindow();
        dialog->SetSize(800, 600);
        manager->PushModal(dialog);
    }

    // A Lua error fails the test but does not end it. The message is popped so that the stack is
    // as it was before.
    void Run(const std::string& code) {
        lua_State* L = script->GetOwnState();
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1) << " in " << code;
            lua_pop(L, 1);
        }
    }
    TWindow* Find(const char* name) { return dialog->FindChild(name, -1); }
    // The pointer rests away from the fields, as keys are typed.
    void Send(int kind, int code, uint32_t modifiers = 0) {
        // The event enters through the manager as a real one would, so it goes by focus and modal
        // window, unlike the direct OnKeyDown and OnChar calls in the editing table.
        TWindowEvent event = qztest::MakeEvent(kind, TPoint(700, 500), code);
        event.modifiers = modifiers;
        manager->HandleEvent(event);
    }
    // Delivery moves the posted messages into the Lua queue, which is then emptied. A call whose
    // result is dropped therefore serves to discard what earlier steps left.
    std::vector<std::string> Messages() {
        manager->DeliverMessages();
        return qztest::TakeQueuedMessages(*script);
    }

    std::string clipboard;
    TWindowManager* manager = nullptr;
    TWindowScript* script = nullptr;
    TModalWindow* dialog = nullptr;
};

// Gives a visible text for a missing window, so a failed lookup shows up as a mismatch and not as
// a crash.
std::string Text(TText* text) {
    return text ? text->GetText().CStr() : "<no window>";
}

} // namespace

// Each row sets a few description keys and checks all that the resulting graphic shows, defaults
// included.
TEST_F(TextWindowTest, DescriptionKeysAndLabelTranslation) {
    struct Case {
        std::string keys;
        const char* shown;
        const char* font;
        int size;
        uint32_t flags;
        TColor color;
    };
    // The colour the rows expect when the font entry names none.
    const TColor green(0, 1, 0, 1);
    // A leading '#' marks literal text and is dropped, a number is shown as it is, and any other
    // label is looked up, with '#####' for a missing key. Font sizes of 0, -40 and not-a-number
    // become 12, 1e12 is cut to 1024, and a missing font gives 16. An explicit flags entry wins
    // over defflags.
    const Case cases[] = {
        {"label = '#Hello'", "Hello", "__DEFAULT", 16, 0, green},
        {"label = '12.5'", "12.5", "__DEFAULT", 16, 0, green},
        {"label = 'menu_play'", "Play the game", "__DEFAULT", 16, 0, green},
        {"label = 'no_such_label'", "#####", "__DEFAULT", 16, 0, green},
        {"label = '#Hi', font = { 'fonts/x', 0, { 1, 0.5 } }", "Hi", "fonts/x", 12, 0, TColor(1, 0.5f, 0, 1)},
        {"label = '#Hi', font = { 'f', -40 }", "Hi", "f", 12, 0, green},
        {"label = '#Hi', font = { 'f', 1e12 }", "Hi", "f", 1024, 0, green},
        {"label = '#Hi', font = { 'f', 0/0 }", "Hi", "f", 12, 0, green},
        {"label = '#Hi', defflags = 2", "Hi", "__DEFAULT", 16, 2, green},
        {"label = '#Hi', defflags = 2, flags = 5", "Hi", "__DEFAULT", 16, 5, green},
        {"label = '#Hi', rotation = 0/0, padding = 3", "Hi", "__DEFAULT", 16, 0, green},
    };
    for (const Case& c : cases) {
        // The braces build the description and the trailing call creates the window from it.
        Run("Text{ name = 't', x = 10, y = 10, w = 200, h = 40, " + c.keys + " }()");
        auto* text = CastToText(Find("t"));
        ASSERT_NE(text, nullptr) << c.keys;
        // The window stays in the dialog, so it gives up its name; otherwise the next lookup of
        // 't' could return this one.
        text->SetName("done");
        ASSERT_NE(text->GetTextGraphic(), nullptr) << c.keys;
        const TTextGraphic& graphic = *text->GetTextGraphic();
        EXPECT_EQ(Text(text), c.shown) << c.keys;
        EXPECT_STREQ(graphic.GetFontName().CStr(), c.font) << c.keys;
        EXPECT_EQ(graphic.GetFontSize(), c.size) << c.keys;
        EXPECT_EQ(graphic.GetAlignment(), c.flags) << c.keys;
        EXPECT_EQ(graphic.GetColor(), c.color) << c.keys;
        // Also covers the row whose rotation is not a number: an unfiltered value would make this
        // comparison fail.
        EXPECT_EQ(graphic.GetRotationSin(), 0.0f) << c.keys;
    }

    // Without the flag the label is shown as written; a text field never translates.
    manager->SetScriptFlag(false);
    // The '#' stays, since only translation gives it a meaning.
    Run("Text{ name = 'raw', w = 100, h = 20, label = '#Hello' }()");
    EXPECT_EQ(Text(CastToText(Find("raw"))), "#Hello");
    manager->SetScriptFlag(true);
    // The flag is on again and the key exists in the table, so only the window's type can be what
    // keeps the label as it is.
    Run("TextEdit{ name = 'field', w = 100, h = 20, label = 'menu_play' }()");
    EXPECT_EQ(Text(CastToText(Find("field"))), "menu_play");
    EXPECT_TRUE(manager->SetScriptFlag(true));
}

// With no area there is no text graphic, so each setter and mouse handler has to cope with a null
// one.
TEST_F(TextWindowTest, AWindowWithoutASizeShowsNothingAndIgnoresItsSetters) {
    Run("Text{ name = 'empty', label = '#x' }()");
    auto* text = CastToText(Find("empty"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTextGraphic(), nullptr);
    text->SetText("y");
    text->SetColor(TColor(1, 0, 0, 1));
    text->SetScroll(1.0f, 0.0f);
    text->SetRotation(30.0f, 0, 0);
    // The text set above is not kept for later either; the graphic is the only place it would
    // live.
    EXPECT_EQ(Text(text), "");
    EXPECT_FALSE(text->OnMouseDown(TPoint(0, 0)));
    EXPECT_FALSE(text->OnMouseMove(TPoint(0, 0)));
    // The label is logged as 'x' without its '#', so it had been resolved before the size was
    // found wanting.
    EXPECT_NE(Log().find("ERROR: Attempting to create text window of size(0,0): named 'empty', label 'x'"),
              std::string::npos);
}

// A width of 60 forces the ten words onto several lines, which gives the text something to scroll.
TEST_F(TextWindowTest, ScrollingAndTurning) {
    Run("Text{ name = 'para', w = 60, h = 20, font = { '__DEFAULT', 16 }, label = "
        "'#one two three four five six seven eight nine ten', rotation = 90, rotationAlign = 5 }()");
    auto* text = CastToText(Find("para"));
    ASSERT_NE(text, nullptr);
    TTextGraphic* graphic = text->GetTextGraphic();
    ASSERT_NE(graphic, nullptr);
    ASSERT_GT(graphic->GetLineCount(), 2);
    const int bottom = graphic->GetBottomScrollLine(1.0f);
    // The second argument is an offset on top of the position and is limited: 99 adds only half a
    // line to the bottom one.
    text->SetScroll(1.0f, 99.0f);
    EXPECT_FLOAT_EQ(graphic->m_scroll, static_cast<float>(bottom) + 0.5f);
    text->SetScroll(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(graphic->m_scroll, 0.0f);
    // Not-a-number passes through ordinary comparisons unnoticed, so a plain range check would let
    // it into the scroll position.
    text->SetScroll(std::nanf(""), 0.0f);
    EXPECT_FLOAT_EQ(graphic->m_scroll, 0.0f);
    // The description gives degrees: the sine of 90 is 1.
    EXPECT_NEAR(graphic->GetRotationSin(), 1.0f, 1e-6f);
}

// The three links name a button, no window at all, and a window that is not a button. Only the
// first may post anything.
TEST_F(TextWindowTest, LinksPressTheButtonTheyName) {
    Run("gPressed = {}\n"
        "Button{ name = 'go', w = 1, h = 1, command = function() table.insert(gPressed, 'go') end }()\n"
        "Window{ name = 'box', w = 300, h = 100 }()\n"
        "Text{ name = 'para', w = 300, h = 40, font = { '__DEFAULT', 20 }, label = "
        "\"#<a id='go'>Go on</a> and <a id='nothere'>away</a> <a id='box'>box</a>\" }()");
    auto* text = CastToText(Find("para"));
    ASSERT_NE(text, nullptr);
    TTextGraphic* graphic = text->GetTextGraphic();
    ASSERT_NE(graphic, nullptr);
    // The middle of each link on the line, found by asking the graphic.
    auto pointOf = [&](const char* id) {
        int first = -1, last = -1;
        for (int x = 0; x < 300; ++x)
            if (graphic->GetTextAtPoint(TPoint(x, 10)) == TString(id)) {
                if (first < 0) first = x;
                last = x;
            }
        EXPECT_GE(first, 0) << "no link " << id;
        return TPoint((first + last) / 2, 10);
    };
    const TPoint go = pointOf("go"), away = pointOf("nothere"), box = pointOf("box");

    EXPECT_TRUE(text->OnMouseDown(go));
    EXPECT_EQ(text->GetPressedLink(), TString("go"));
    EXPECT_TRUE(text->OnMouseUp(go));
    EXPECT_EQ(text->GetPressedLink(), TString());
    // One press posts two messages, the button's Lua command first and then its plain command.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"8:LuaAction:go", "3:go"}));
    // Pressed on one link, released on another: nothing runs, the pressed link is gone.
    EXPECT_TRUE(text->OnMouseDown(go));
    EXPECT_TRUE(text->OnMouseUp(away));
    EXPECT_EQ(text->GetPressedLink(), TString());
    // The first release already ended the press, so a second one, even on the right link, finds
    // nothing to finish.
    EXPECT_FALSE(text->OnMouseUp(go));
    EXPECT_TRUE(Messages().empty());
    // A plain point is no press.
    EXPECT_FALSE(text->OnMouseDown(TPoint(299, 39)));

    // Press and release count as handled although the link leads nowhere; the failure appears only
    // in the log.
    EXPECT_TRUE(text->OnMouseDown(away));
    EXPECT_TRUE(text->OnMouseUp(away));
    EXPECT_NE(Log().find("ERROR: Command window nothere not found"), std::string::npos);
    EXPECT_TRUE(text->OnMouseDown(box));
    EXPECT_TRUE(text->OnMouseUp(box));
    EXPECT_NE(Log().find("ERROR: Command window box not a derived class of TButton"), std::string::npos);

    // Hover: a move that changes the hovered link is handled and tracks; one that keeps it is not.
    EXPECT_TRUE(text->OnMouseMove(go));
    EXPECT_EQ(graphic->GetHoverLink(), TString("go"));
    EXPECT_TRUE(dialog->IsTracked(text));
    // Within the same link: tracking stops, and the leave that stopping sends clears the hover.
    EXPECT_FALSE(text->OnMouseMove(TPoint(go.x + 1, go.y)));
    EXPECT_FALSE(dialog->IsTracked(text));
    EXPECT_EQ(graphic->GetHoverLink(), TString());
    EXPECT_TRUE(text->OnMouseMove(go));
    // Moving from a link to plain text changes the hovered link to none, which counts as a change
    // and is tracked like entering one.
    EXPECT_TRUE(text->OnMouseMove(TPoint(299, 39)));
    EXPECT_TRUE(dialog->IsTracked(text));
    EXPECT_TRUE(text->OnMouseLeave());
    EXPECT_EQ(graphic->GetHoverLink(), TString());
}

namespace {

// One keystroke of the editing table; kind decides whether it goes to OnChar or to OnKeyDown.
struct Step {
    int kind;  // TWindowEvent::Char or TWindowEvent::KeyDown
    int code;
    int modifiers = 0;
};
Step Char(int c) { return {TWindowEvent::Char, c}; }
Step Key(int k, int modifiers = 0) { return {TWindowEvent::KeyDown, k, modifiers}; }
// Key codes reach the field as signed bytes, so those above 127 are negative here: the byte 130 is
// -126.
constexpr int kLeft = -126, kRight = -125, kPaste = -124, kDelete = -1;

} // namespace

// Every row starts with a new field and plays its steps on it, then compares text, caret, answers,
// posted messages and refusals.
TEST_F(TextWindowTest, EditingTable) {
    struct Case {
        const char* name;
        // Added after name, width and height. Rows without a length rely on the default, which the
        // long pastes show to be 10.
        std::string keys;       // description keys beside the size
        // Raw bytes as the window layer would hand them over, broken UTF-8 included. That row's
        // literal is split after \xfe because the following 'a' would otherwise be read as another
        // hexadecimal digit.
        std::string clipboard;
        std::vector<Step> steps;
        // Handled and refused are separate matters: left at 0 is a refusal the field still
        // handles, while a character typed into a full field is refused and passed on.
        std::string handled;    // one '1' or '0' per step
        std::string text;
        // Counted in characters, not bytes: after the two-byte \xC3\xA9 it stands at 1. A new
        // field starts with the caret behind its label.
        unsigned caret;
        // Typing and backspace post a change, delete and paste do not. An ignored blank posts one
        // although the text stays the same.
        int changes;            // change messages posted
        int refusals;           // AllowEdit(5) calls
    };
    const std::string big(4 << 20, 'x');
    // A paste replaces the whole text, and the length limit is applied before unwanted characters
    // are removed: with length 3, 'a b c' is cut to 'a b' and ends as 'ab'. If nothing usable is
    // on the clipboard, the old text stays. The limit does not shorten a label from the
    // description, it only refuses further typing.
    const Case cases[] = {
        {"typing", "", "", {Char('a'), Char('b')}, "11", "ab", 2, 2, 0},
        {"a full field refuses", "length = 5, label = 'abcde'", "", {Char('f')}, "0", "abcde", 5, 0, 1},
        {"left at 0", "", "", {Key(kLeft)}, "1", "", 0, 0, 1},
        {"right and delete at the end", "label = 'ab'", "", {Key(kRight), Key(kDelete)}, "11", "ab", 2, 0, 2},
        {"backspace in the middle", "label = 'abc'", "", {Key(kLeft), Key(kLeft), Char(8)}, "111", "bc", 0, 1, 0},
        {"backspace at 0", "label = 'ab'", "", {Key(kLeft), Key(kLeft), Char(8)}, "110", "ab", 0, 0, 1},
        {"delete at the caret", "label = 'abc'", "", {Key(kLeft), Key(kLeft), Key(kDelete)}, "111", "ac", 1, 0, 0},
        {"insert at the caret", "label = 'ac'", "", {Key(kLeft), Char('b')}, "11", "abc", 2, 1, 0},
        {"control characters change nothing", "label = 'a'", "", {Char(1), Char(27)}, "10", "a", 1, 1, 0},
        {"enter and tab are not the field's", "", "", {Char(13), Char(9)}, "00", "", 0, 0, 0},
        {"an ignored blank", "ignore = ' '", "", {Char(' '), Char('a')}, "11", "a", 1, 2, 0},
        {"no utf8", "utf8 = false", "", {Char(0xE9), Char('e')}, "01", "e", 1, 1, 0},
        {"utf8", "", "", {Char(0xE9)}, "1", "\xC3\xA9", 1, 1, 0},
        {"control A goes on, A alone stays", "", "", {Key('A', 2), Key('A'), Key('A', 8)}, "010", "", 0, 0, 0},
        {"keys past Z go on", "", "", {Key(91), Key(120)}, "00", "", 0, 0, 0},
        {"paste drops control characters", "label = 'old'", "\ta\nb", {Key('V', 2)}, "1", "ab", 2, 0, 0},
        {"paste keeps the first length", "", "123456789012", {Key(kPaste)}, "1", "1234567890", 10, 0, 0},
        {"paste cuts before removing", "length = 3, ignore = ' '", "a b c", {Key(kPaste)}, "1", "ab", 2, 0, 0},
        {"paste of megabytes", "", big, {Key(kPaste)}, "1", "xxxxxxxxxx", 10, 0, 0},
        {"paste of broken UTF-8", "", "\xff\xfe" "a\xc3(b\xe2\x82", {Key(kPaste)}, "1", "a(b", 3, 0, 0},
        {"an empty clipboard keeps the text", "label = 'x'", "", {Key('V', 2)}, "0", "x", 1, 0, 0},
        {"non-ASCII paste without utf8", "utf8 = false, label = 'x'", "\xC3\xA9", {Key('V', 2)}, "0", "x", 1, 0, 0},
        {"a long label stays whole", "length = 10, label = '123456789012345'", "", {Char('a')}, "0",
         "123456789012345", 15, 0, 1},
        {"length 0", "length = 0", "", {Char('a')}, "0", "", 0, 0, 1},
        {"negative length", "length = -3", "ab", {Char('a'), Key(kPaste)}, "01", "", 0, 0, 1},
        {"typed mark-up is text", "", "", {Char('<'), Char('b'), Char('>')}, "111", "<b>", 3, 3, 0},
    };
    lua_State* L = script->GetOwnState();
    for (const Case& c : cases) {
        clipboard = c.clipboard;
        // Leaves the description table on top of the Lua stack, where the style below reads it.
        ASSERT_EQ(luaL_dostring(L, ("return { name = 'f', w = 200, h = 30, " + c.keys + " }").c_str()), 0) << c.name;
        // Made here and not by a Lua description, which would create a plain TTextEdit without the
        // counter.
        auto* field = new CountingEdit();
        dialog->AddChild(field, true);
        TWindowStyle style(L, lua_gettop(L));
        field->Init(style);
        // Only after Init: the style refers to the table by its place on the stack.
        lua_pop(L, 1);
        // Throws away what creating the field may have posted, so that only the steps are counted.
        Messages();
        std::string handled;
        for (const Step& step : c.steps) {
            // The handlers are called directly because their answers are part of the check; going
            // through the manager would hide them.
            const bool answer = step.kind == TWindowEvent::Char
                                    ? field->OnChar(TString(static_cast<uint32_t>(step.code)))
                                    : field->OnKeyDown(static_cast<int8_t>(step.code), step.modifiers);
            handled += answer ? '1' : '0';
        }
        EXPECT_EQ(handled, c.handled) << c.name;
        EXPECT_EQ(Text(field), c.text) << c.name;
        EXPECT_EQ(field->GetCaret(), c.caret) << c.name;
        const auto messages = Messages();
        EXPECT_EQ(static_cast<int>(messages.size()), c.changes) << c.name;
        for (const auto& m : messages) EXPECT_EQ(m, "7:f") << c.name;
        EXPECT_EQ(field->refusals, c.refusals) << c.name;
        // The rows share the name 'f', and its messages carry that name, so each field must be
        // gone before the next begins.
        dialog->RemoveChild(field);
        delete field;
    }
}

// The field's own text and the text given to its graphic differ: the graphic gets stars, the caret
// mark, and a backslash before each character that mark-up would take as its own.
TEST_F(TextWindowTest, ShownTextCaretAndPassword) {
    Run("TextEdit{ name = 'pw', w = 200, h = 30, password = true, label = 'abc' }()");
    // After C++ and Lua have each undone their escapes, the label is a<b followed by one
    // backslash.
    Run("TextEdit{ name = 'plain', w = 200, h = 30, label = 'a<b\\\\' }()");
    auto* pw = static_cast<TTextEdit*>(Find("pw"));
    auto* plain = static_cast<TTextEdit*>(Find("plain"));
    auto shown = [](TTextEdit* field) { return std::string(field->GetTextGraphic()->GetText().CStr()); };
    EXPECT_EQ(shown(pw), "***");
    EXPECT_EQ(Text(pw), "abc");
    EXPECT_EQ(shown(plain), "a\\<b\\\\");
    EXPECT_EQ(Text(plain), "a<b\\");

    manager->SetFocus(pw);
    // Moves the caret from 3 to 2, so that it is shown inside the text and not at its end.
    pw->OnKeyDown(kLeft, 0);
    // Held still: at 1200 the caret sits on the edge of its hidden half, where one running
    // millisecond would show it.
    pw->GetClock().Pause();
    pw->GetClock().SetTime(500);  // the visible half of the 800 ms period
    pw->Refresh();
    EXPECT_EQ(shown(pw), "**<cursor>*");
    // 1200 is 400 into the second period of 800, the last moment of the hidden half; 500 lies
    // beyond that point in the first period.
    pw->GetClock().SetTime(1200);
    EXPECT_TRUE(pw->OnTimer());
    EXPECT_EQ(shown(pw), "***");
    pw->SetPassword(false);
    // The text changes at once, without a Refresh from the caller; the clock still stands at 1200,
    // so there is no caret.
    EXPECT_EQ(shown(pw), "abc");
    // Another window has the focus: no caret, whatever the time.
    manager->SetFocus(plain);
    // The same moment that showed the caret above, so only the lost focus can be hiding it.
    pw->GetClock().SetTime(500);
    pw->Refresh();
    EXPECT_EQ(shown(pw), "abc");
}

// Text fields in one window share a group in the order they were made, and Tab moves the focus
// along it.
TEST_F(TextWindowTest, TabSkipsHiddenFieldsAndEnterReachesTheDefaultButton) {
    Run("Window{ name = 'box', w = 400, h = 200,"
        "  TextEdit{ name = 'A', y = 0, w = 200, h = 30 },"
        "  TextEdit{ name = 'B', y = 40, w = 200, h = 30 },"
        "  TextEdit{ name = 'C', y = 80, w = 200, h = 30 },"
        "  Button{ name = 'ok', y = 120, w = 50, h = 20, default = true },"
        "}()");
    auto* a = static_cast<TTextEdit*>(Find("A"));
    auto* b = static_cast<TTextEdit*>(Find("B"));
    auto* c = static_cast<TTextEdit*>(Find("C"));
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(a->GetGroup());
    EXPECT_EQ(*a->GetGroup(), (TTextEdit::Group{a, b, c}));
    // Compares the pointers: there is one group object held by all its fields, not a copy in each.
    EXPECT_EQ(b->GetGroup(), a->GetGroup());
    b->SetVisible(false);
    manager->SetFocus(a);
    // From A the next field is B, which is hidden, so the focus lands on C. The second Tab wraps
    // round to A.
    Send(TWindowEvent::Char, 9);
    EXPECT_EQ(manager->GetFocus(), c);
    Send(TWindowEvent::Char, 9);
    EXPECT_EQ(manager->GetFocus(), a);
    // Discards whatever the focus changes posted, so that the next check sees Enter alone.
    Messages();

    // Enter posts no change: the modal's default action and its default button's command.
    Send(TWindowEvent::Char, 13);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"2:", "3:ok"}));

    // A field that leaves takes itself out of the group; the last one ends it.
    std::weak_ptr<TTextEdit::Group> group = a->GetGroup();
    TWindow* box = Find("box");
    for (TTextEdit* field : {b, a, c}) {
        box->RemoveChild(field);
        delete field;
        // Looked at only after the first removal, while A still exists; A itself is the next to be
        // deleted.
        if (field == b) { EXPECT_EQ(*a->GetGroup(), (TTextEdit::Group{a, c})); }
    }
    EXPECT_TRUE(group.expired());
}

// The Lua description supplies the windows by fixed names, and SetupXSell fills, places or hides
// them from the configuration file.
TEST_F(TextWindowTest, CrossSellPanelFromItsConfiguration) {
    // Builds eight pairs of description and button, one more than the panel has entries for, so
    // the last pair shows what happens to spares.
    auto panelCode = [](const std::string& keys) {
        std::string code = "XSellWindow{ name = 'xs', w = 400, h = 300" + (keys.empty() ? "" : ", " + keys);
        for (int i = 1; i <= 8; ++i) {
            const std::string n = std::to_string(i);
            code += ", Text{ name = 'descrip" + n + "', w = 300, h = 20, y = " + std::to_string(i * 20) +
                    " }, Window{ name = 'xsellbutton" + n + "', x = 340, y = " + std::to_string(i * 20) +
                    ", w = 20, h = 10 }";
        }
        return code + ", Window{ name = 'gamesite', x = 100, y = 250, w = 40, h = 20 },"
                      "  Text{ name = 'centertext1', w = 100, h = 20 }, Text{ name = 'centertext2', w = 100, h = 20 } }()";
    };
    // Without a config key the panel reads xsell.xml, the file with three entries.
    Run(panelCode(""));
    auto* panel = static_cast<TXSellWindow*>(Find("xs"));
    ASSERT_TRUE(panel && panel->IsKindOf(TXSellWindow::ClassId()));
    Run("SetupXSell()");
    auto text = [&](const std::string& name) { return Text(CastToText(panel->FindChild(name.c_str(), -1))); };
    // A plain six-digit colour is kept; the next entry's '#ff8800' is not accepted and gives way
    // to the usual blue, and the third, having no link text, gets no link at all.
    EXPECT_EQ(text("descrip1"), "First <u><font color=\"ff8800\"><a id='xsellbutton1'>Get it</a></font></u>");
    EXPECT_EQ(text("descrip2"), "Second <u><font color=\"003cff\"><a id='xsellbutton2'>More</a></font></u>");
    EXPECT_EQ(text("descrip3"), "Third");
    EXPECT_EQ(text("centertext1"), "Top");
    EXPECT_EQ(text("centertext2"), "Bottom");
    // Links are numbered from 1, like the windows' names.
    EXPECT_STREQ(panel->GetGameLink(2).CStr(), "ftp://two");
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        // Three entries in the file, so pairs 4 to 8 are hidden.
        EXPECT_EQ(panel->FindChild(("descrip" + n).c_str(), -1)->IsEnabledAndVisible(), i <= 3) << i;
    }
    EXPECT_FALSE(panel->FindChild("gamesite", -1)->IsEnabledAndVisible());
    // The description's top-left corner became each button's centre.
    EXPECT_EQ(panel->FindChild("xsellbutton2", -1)->GetRect(), TRect(330, 35, 350, 45));

    // Only the numbers 0 to 7 open anything (these links are refused by the opener, which logs).
    const size_t before = Log().size();
    Run("LaunchGameLink(8) LaunchGameLink(-1)");
    EXPECT_EQ(Log().size(), before);
    // A fraction inside the range is accepted: the call gets as far as the opener.
    Run("LaunchGameLink(2.9)");
    EXPECT_NE(Log().find("Link not opened", before), std::string::npos);

    // More than seven entries: the rest are ignored and logged; a colour that would close the
    // attribute's quotes becomes the usual blue.
    panel->SetName("first");
    Run(panelCode("config = 'xsell/many.xml'"));
    auto* second = static_cast<TXSellWindow*>(Find("xs"));
    ASSERT_NE(second, nullptr);
    Run("SetupXSell()");  // the globals act on the panel made last
    EXPECT_EQ(Text(CastToText(second->FindChild("descrip7", -1))),
              "G7 <u><font color=\"003cff\"><a id='xsellbutton7'>x</a></font></u>");
    EXPECT_FALSE(second->FindChild("descrip8", -1)->IsEnabledAndVisible());
    EXPECT_STREQ(second->GetSiteLink().CStr(), "ftp://site");
    // This file has a sitelink, so the button hidden in the first panel is shown here.
    EXPECT_TRUE(second->FindChild("gamesite", -1)->IsEnabledAndVisible());
    EXPECT_NE(Log().find("more than 7 gameinfo entries"), std::string::npos);

    // Not XML, or no "xsell": every entry hidden, nothing else changes.
    for (const char* config : {"xsell/bad.xml", "xsell/other.xml", "xsell/missing.xml"}) {
        // Frees the name 'xs' again before the next panel is made.
        second->SetName("old");
        Run(panelCode(std::string("config = '") + config + "'"));
        auto* third = static_cast<TXSellWindow*>(Find("xs"));
        ASSERT_NE(third, nullptr) << config;
        Run("SetupXSell()");
        EXPECT_FALSE(third->FindChild("descrip1", -1)->IsEnabledAndVisible()) << config;
        // Shown although there is no sitelink: when the file cannot be used, this window is left
        // as it was, whereas a valid file without a sitelink hides it.
        EXPECT_TRUE(third->FindChild("gamesite", -1)->IsEnabledAndVisible()) << config;
        // Keeps second on the newest panel, the one the globals name, which the last part deletes.
        second = third;
    }

    // The panel the globals name dies: calling them is a Lua error, not a call on freed memory.
    second->GetParent()->RemoveChild(second);
    delete second;
    lua_State* L = script->GetOwnState();
    // A failed call leaves its message on the Lua stack, hence the pop after each one.
    EXPECT_NE(luaL_dostring(L, "SetupXSell()"), 0);
    lua_pop(L, 1);
    EXPECT_NE(luaL_dostring(L, "LaunchGameLink(1)"), 0);
    lua_pop(L, 1);
}
