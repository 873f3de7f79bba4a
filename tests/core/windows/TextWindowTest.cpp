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
#include "tests/core/windows/ManagerTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace OC50;

namespace {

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
    bool AllowEdit(int action, int character) override {
        if (action == kRefused) ++refusals;
        return TTextEdit::AllowEdit(action, character);
    }
    int refusals = 0;
};

class TextWindowTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        std::ofstream(File("assets/strings.xml")) << kStrings;
        PlatformServices().createWindowManager = [] { return std::make_shared<TWindowManager>(); };
        PlatformServices().createWindowScript = [](TWindowManager* m) { m->SetScript(new TWindowScript); };
        PlatformServices().enableScriptLabels = [](TWindowManager* m) { m->SetScriptFlag(true); };
        PlatformServices().getClipboardText = [this](TString* text) {
            *text = TString(clipboard.c_str(), static_cast<int>(clipboard.size()));
            return true;
        };
        StartPlatform();
        manager = TPlatform::GetInstance()->GetWindowManager();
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

    void Run(const std::string& code) {
        lua_State* L = script->GetOwnState();
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1) << " in " << code;
            lua_pop(L, 1);
        }
    }
    TWindow* Find(const char* name) { return dialog->FindChild(name, -1); }
    void Send(int kind, int code, uint32_t modifiers = 0) {
        TWindowEvent event = qztest::MakeEvent(kind, TPoint(), code);
        event.modifiers = modifiers;
        manager->HandleEvent(event);
    }
    std::vector<std::string> Messages() {
        manager->DeliverMessages();
        return qztest::TakeQueuedMessages(*script);
    }

    std::string clipboard;
    TWindowManager* manager = nullptr;
    TWindowScript* script = nullptr;
    TModalWindow* dialog = nullptr;
};

std::string Text(TText* text) {
    return text ? text->GetText().CStr() : "<no window>";
}

} // namespace

TEST_F(TextWindowTest, DescriptionKeysAndLabelTranslation) {
    struct Case {
        std::string keys;
        const char* shown;
        const char* font;
        int size;
        uint32_t flags;
        TColor color;
    };
    const TColor green(0, 1, 0, 1);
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
        Run("Text{ name = 't', x = 10, y = 10, w = 200, h = 40, " + c.keys + " }()");
        auto* text = CastToText(Find("t"));
        ASSERT_NE(text, nullptr) << c.keys;
        text->SetName("done");
        ASSERT_NE(text->GetTextGraphic(), nullptr) << c.keys;
        const TTextGraphic& graphic = *text->GetTextGraphic();
        EXPECT_EQ(Text(text), c.shown) << c.keys;
        EXPECT_STREQ(graphic.GetFontName().CStr(), c.font) << c.keys;
        EXPECT_EQ(graphic.GetFontSize(), c.size) << c.keys;
        EXPECT_EQ(graphic.GetAlignment(), c.flags) << c.keys;
        EXPECT_EQ(graphic.GetColor(), c.color) << c.keys;
        EXPECT_EQ(graphic.GetRotationSin(), 0.0f) << c.keys;
    }

    // Without the flag the label is shown as written; a text field never translates.
    manager->SetScriptFlag(false);
    Run("Text{ name = 'raw', w = 100, h = 20, label = '#Hello' }()");
    EXPECT_EQ(Text(CastToText(Find("raw"))), "#Hello");
    manager->SetScriptFlag(true);
    Run("TextEdit{ name = 'field', w = 100, h = 20, label = 'menu_play' }()");
    EXPECT_EQ(Text(CastToText(Find("field"))), "menu_play");
    EXPECT_TRUE(manager->SetScriptFlag(true));
}

TEST_F(TextWindowTest, AWindowWithoutASizeShowsNothingAndIgnoresItsSetters) {
    Run("Text{ name = 'empty', label = '#x' }()");
    auto* text = CastToText(Find("empty"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTextGraphic(), nullptr);
    text->SetText("y");
    text->SetColor(TColor(1, 0, 0, 1));
    text->SetScroll(1.0f, 0.0f);
    text->SetRotation(30.0f, 0, 0);
    EXPECT_EQ(Text(text), "");
    EXPECT_FALSE(text->OnMouseDown(TPoint(0, 0)));
    EXPECT_FALSE(text->OnMouseMove(TPoint(0, 0)));
    EXPECT_NE(Log().find("ERROR: Attempting to create text window of size(0,0): named 'empty', label 'x'"),
              std::string::npos);
}

TEST_F(TextWindowTest, ScrollingAndTurning) {
    Run("Text{ name = 'para', w = 60, h = 20, font = { '__DEFAULT', 16 }, label = "
        "'#one two three four five six seven eight nine ten', rotation = 90, rotationAlign = 5 }()");
    auto* text = CastToText(Find("para"));
    ASSERT_NE(text, nullptr);
    TTextGraphic* graphic = text->GetTextGraphic();
    ASSERT_NE(graphic, nullptr);
    ASSERT_GT(graphic->GetLineCount(), 2);
    const int bottom = graphic->GetBottomScrollLine(1.0f);
    text->SetScroll(1.0f, 99.0f);
    EXPECT_FLOAT_EQ(graphic->m_scroll, static_cast<float>(bottom) + 0.5f);
    text->SetScroll(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(graphic->m_scroll, 0.0f);
    text->SetScroll(std::nanf(""), 0.0f);
    EXPECT_FLOAT_EQ(graphic->m_scroll, 0.0f);
    EXPECT_NEAR(graphic->GetRotationSin(), 1.0f, 1e-6f);
}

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
    EXPECT_EQ(Messages(), (std::vector<std::string>{"8:LuaAction:go", "3:go"}));
    // Pressed on one link, released on another: nothing runs, the pressed link is gone.
    EXPECT_TRUE(text->OnMouseDown(go));
    EXPECT_TRUE(text->OnMouseUp(away));
    EXPECT_EQ(text->GetPressedLink(), TString());
    EXPECT_FALSE(text->OnMouseUp(go));
    EXPECT_TRUE(Messages().empty());
    // A plain point is no press.
    EXPECT_FALSE(text->OnMouseDown(TPoint(299, 39)));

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
    EXPECT_TRUE(text->OnMouseMove(TPoint(299, 39)));
    EXPECT_TRUE(dialog->IsTracked(text));
    EXPECT_TRUE(text->OnMouseLeave());
    EXPECT_EQ(graphic->GetHoverLink(), TString());
}
