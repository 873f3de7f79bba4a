// Window types: creators registered by name, the Lua function each name gets, creation from a
// Lua description and the kind tests along the class bases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/windows/TImage.h"
#include "core/windows/TLayeredWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TTextEdit.h"
#include "core/windows/TWindowScript.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"

using namespace OC50;

namespace {

// A game window type: a text field of the game's own.
class GameField : public TTextEdit {
public:
    static TWindow* Create() { return new GameField(); }
    // The id is the address of Create, so it belongs to this class alone, and one value both names
    // the type and leads to the function that makes it. That is why registering a type below takes
    // just a name and an id.
    static TClassId ClassId() { return reinterpret_cast<TClassId>(&GameField::Create); }
    const char* GetClassName() const override { return "GameField"; }
    // Matches its own id first, then asks the base, so a GameField also passes as each kind that
    // TTextEdit accepts. A subclass that left out the second half would no longer count as a text
    // field.
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TTextEdit::IsKindOf(id); }
    bool IsA(TClassId id) const override { return IsKindOf(id); }
};

// Fixture that joins a window manager, a Lua script and one modal dialog. Tests feed Lua code
// through Run and then look under the dialog for the windows it made.
class WindowTypesTest : public ::testing::Test {
protected:
    WindowTypesTest() {
        world.manager.SetScript(&script);
        dialog = new TModalWindow();
        world.manager.PushModal(dialog);
        // The script has to be attached and the dialog pushed before this runs. Creating records
        // the type names in the order the type functions are called, and kMax is the size that
        // descriptions below use to mean the parent's extent.
        Run("kMax = 160000; created = {}; "
            "function Creating(typename, t) table.insert(created, typename) end");
    }
    // Members are destroyed in reverse order, so script goes before world. Detaching it here keeps
    // the manager from holding a pointer to a dead script.
    ~WindowTypesTest() override { world.manager.SetScript(nullptr); }

    // The value of a Lua chunk's first result as text.
    std::string Run(const std::string& code) {
        lua_State* L = script.GetOwnState();
        std::string result;
        // A failed load skips the call, and a call without results is padded with nil. Each path
        // therefore leaves exactly one value, a result or an error message, for the single pop
        // below. Nil gives an empty text, so comparing with "" also checks that no error was
        // raised.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("<error> ") + lua_tostring(L, -1);
        else if (!lua_isnil(L, -1))
            result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<value>";
        lua_pop(L, 1);
        return result;
    }

    qztest::ScreenWorld world;
    TWindowScript script;
    TModalWindow* dialog = nullptr;
};

} // namespace

TEST_F(WindowTypesTest, ARegisteredTypeIsBuiltFromItsDescription) {
    // Calling the type's function makes only a builder.
    Run("builder = Window{ name = 'panel', x = 10, y = 20, w = 300, h = 200,"
        "  Text{ name = 'label', x = 5, y = 5, w = 50, h = 10 },"
        "  TextEdit{ name = 'field', w = kMax, y = kMax - 20, h = 20 } }");
    EXPECT_EQ(dialog->FindChild("panel", -1), nullptr);
    // Lua evaluates the inner calls while it builds the outer table, so the children's types are
    // noted before Window.
    EXPECT_EQ(Run("return created[1] .. ',' .. created[2] .. ',' .. created[3]"), "Text,TextEdit,Window");

    EXPECT_EQ(Run("builder()"), "");
    TWindow* panel = dialog->FindChild("panel", 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), dialog);
    EXPECT_STREQ(panel->GetClassName(), "TWindow");
    // The rectangle holds edges, not sizes: 10 + 300 = 310 and 20 + 200 = 220.
    EXPECT_EQ(panel->GetRect(), TRect(10, 20, 310, 220));

    TText* label = CastToText(panel->FindChild("label", 1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetRect(), TRect(5, 5, 55, 15));
    TWindow* field = panel->FindChild("field", 1);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsKindOf(TTextEdit::ClassId()));
    // Sizes based on kMax resolve against the panel: the width becomes 300, and y = kMax - 20
    // becomes 200 - 20 = 180, so the field sits on the bottom edge. The missing x counts as 0.
    EXPECT_EQ(field->GetRect(), TRect(0, 180, 300, 200));
    // Both setup stages must be over for parent and children alike by the time the builder
    // returns.
    for (TWindow* w : {panel, static_cast<TWindow*>(label), field})
        EXPECT_FALSE(w->GetFlags() & (TWindow::kPendingInit | TWindow::kPendingPostChildrenInit)) << w->GetClassName();
}

TEST_F(WindowTypesTest, KindTestsHoldAlongTheBases) {
    TWindow window;
    TText text;
    TTextEdit edit;
    TImage image(false);
    TModalWindow modal;
    TScreen screen;
    TLayeredWindow layered(2);
    GameField game;

    const TClassId W = TWindow::ClassId(), T = TText::ClassId(), E = TTextEdit::ClassId(), I = TImage::ClassId(),
                   M = TModalWindow::ClassId(), S = TScreen::ClassId(), L = TLayeredWindow::ClassId(),
                   G = GameField::ClassId();
    // Lists the ids a window must accept, its own and its bases, and a sample of those it must
    // refuse.
    struct Case {
        const TWindow* window;
        std::vector<TClassId> is;
        std::vector<TClassId> isNot;
    } cases[] = {
        {&window, {W}, {T, E, I, M, S, L, G}},
        {&text, {W, T}, {E, I, M, L}},
        {&edit, {W, T, E}, {I, M, G}},
        {&image, {W, I}, {T, M, L}},
        {&modal, {W, M}, {S, T, L}},
        {&screen, {W, M, S}, {T, I, L}},
        {&layered, {W, L}, {M, T}},
        {&game, {W, T, E, G}, {I, M}},
    };
    for (const Case& c : cases) {
        for (TClassId id : c.is) EXPECT_TRUE(c.window->IsKindOf(id) && c.window->IsA(id)) << c.window->GetClassName();
        for (TClassId id : c.isNot) EXPECT_FALSE(c.window->IsKindOf(id)) << c.window->GetClassName();
    }
    // The cast goes by kind, not exact class, so a text edit passes as a text.
    EXPECT_EQ(CastToText(&edit), &edit);
    EXPECT_EQ(CastToText(&image), nullptr);
    EXPECT_EQ(CastToImage(&image), &image);
    EXPECT_EQ(CastToImage(nullptr), nullptr);
    EXPECT_EQ(screen.GetName(), TString("_screen_"));
    EXPECT_TRUE(screen.GetFlags() & TWindow::kOpaque);
    EXPECT_TRUE(image.GetFlags() & TWindow::kOpaque);
    EXPECT_TRUE(edit.GetFlags() & TWindow::kFocusable);
}

TEST_F(WindowTypesTest, AnUnknownTypeIsLoggedAndMakesNothing) {
    qztest::LogCapture log;
    const std::size_t before = dialog->GetChildren().Size();
    EXPECT_EQ(Run("DoWindow({ typename = 'Gadget', name = 'g' })"), "");
    // Type names are case sensitive: 'window' does not find Window.
    EXPECT_EQ(Run("DoWindow({ typename = 'window', name = 'w' })"), "");
    EXPECT_EQ(Run("DoWindow({ name = 'untyped' })"), "");
    // GenericCreate is called without its usual wrapper, so the script pops by hand to keep the
    // window stack level.
    EXPECT_EQ(Run("GenericCreate('Window'); PopWindow()"), "");
    EXPECT_EQ(dialog->GetChildren().Size(), before);
    // The closing PopWindow of each description left the enclosing window current.
    EXPECT_EQ(script.GetCurrentWindow(), dialog);
    // The children of an unknown type go to the enclosing window.
    Run("DoWindow({ typename = 'Gadget', Window{ name = 'orphan', w = 5, h = 5 } })");
    ASSERT_NE(dialog->FindChild("orphan", 1), nullptr);
    EXPECT_EQ(script.GetCurrentWindow(), dialog);
    EXPECT_TRUE(log.Contains("ERROR: Unknown window type 'Gadget'; no window made"));
    EXPECT_TRUE(log.Contains("ERROR: Unknown window type 'window'"));
    EXPECT_TRUE(log.Contains("ERROR: GenericCreate needs a description table, not a string"));
    EXPECT_EQ(Run("return type(Gadget)"), "nil");
}

TEST_F(WindowTypesTest, TheGameRegistersItsTypesAndMayReplaceTheEngines) {
    EXPECT_TRUE(world.manager.AddWindowType("GameWindow", TWindow::ClassId()));
    // Registering a taken name replaces the earlier type, and descriptions that use the name need
    // no change.
    EXPECT_TRUE(world.manager.AddWindowType("TextEdit", GameField::ClassId()));
    EXPECT_EQ(script.FindWindowType("TextEdit"), GameField::ClassId());
    EXPECT_EQ(Run("return type(GameWindow)"), "function");

    // The trailing () runs the builder at once.
    Run("GameWindow{ name = 'game', w = 100, h = 100, TextEdit{ name = 'entry', w = 10, h = 10 } }()");
    TWindow* game = dialog->FindChild("game", 1);
    ASSERT_NE(game, nullptr);
    TWindow* entry = game->FindChild("entry", 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetClassName(), "GameField");
}

TEST_F(WindowTypesTest, AClassIdThatIsNoCreatorMakesNothing) {
    qztest::LogCapture log;
    // A modal window has an id for kind tests but no creator behind it.
    EXPECT_EQ(GetWindowCreator(TModalWindow::ClassId()), nullptr);
    EXPECT_EQ(GetWindowCreator(nullptr), nullptr);
    // The caller owns the new window, as no parent has taken it.
    std::unique_ptr<TWindow> made(GetWindowCreator(TText::ClassId()));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(TText::ClassId()));

    // Registration succeeds without a creator and still defines the Lua function; the error comes
    // only when a window is to be built.
    script.AddWindowType("Modal", TModalWindow::ClassId());
    EXPECT_EQ(Run("return type(Modal)"), "function");
    EXPECT_EQ(Run("DoWindow({ typename = 'Modal', name = 'm' })"), "");
    EXPECT_EQ(dialog->FindChild("m", 1), nullptr);
    EXPECT_EQ(script.GetCurrentWindow(), dialog);
    EXPECT_TRUE(log.Contains("ERROR: Window type 'Modal' has no creator; no window made"));
}

TEST_F(WindowTypesTest, ANameThatIsNoLuaNameGetsNoLuaFunction) {
    qztest::LogCapture log;
    Run("sentinel = 'kept'");
    script.AddWindowType("Bad Name", TWindow::ClassId());
    // Pasted into Lua source as a function name, this text would close the function and clear
    // sentinel. The value 'kept' shows that no part of it ran.
    script.AddWindowType("X() end sentinel = nil --", TWindow::ClassId());
    EXPECT_EQ(Run("return sentinel"), "kept");
    EXPECT_TRUE(log.Contains("ERROR: Window type name 'Bad Name' is no Lua name"));
    // The creator is kept: a description naming the type directly still builds.
    Run("DoWindow({ typename = 'Bad Name', name = 'odd' })");
    EXPECT_NE(dialog->FindChild("odd", 1), nullptr);

    // The manager passes registrations on to its script, so without one it can only log and answer
    // false.
    world.manager.SetScript(nullptr);
    EXPECT_FALSE(world.manager.AddWindowType("Late", TWindow::ClassId()));
    EXPECT_TRUE(log.Contains("ERROR: AddWindowType('Late') without a window script"));
}
