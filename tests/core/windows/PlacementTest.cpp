// Placement of windows from their Lua descriptions: the kCenter and kMax encodings, alignment,
// the two passes and fitting to the children.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/windows/TScript.h"
#include "core/windows/TWindow.h"
#include "core/windows/TWindowStyle.h"
#include "tests/core/windows/LuaTestSupport.h"

using namespace OC50;

namespace {

constexpr const char* kConstants =
    "kCenter = 80000; kMax = 160000; kHAlignLeft = 0; kHAlignCenter = 1; kHAlignRight = 2; "
    "kVAlignTop = 0; kVAlignCenter = 4; kVAlignBottom = 8; ";

// The style of a description written as a Lua table constructor.
std::unique_ptr<TWindowStyle> Describe(TScript& script, const std::string& table) {
    lua_State* L = script.GetOwnState();
    const std::string code = std::string(kConstants) + "return " + table;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_newtable(L);
    }
    auto style = std::make_unique<TWindowStyle>(L, -1);
    lua_pop(L, 1);
    return style;
}

} // namespace

TEST(PlacementTest, DescriptionsResolveAgainstTheParent) {
    struct Case {
        const char* description;
        int parentWidth;  // -1: the window has no parent
        int parentHeight;
        TRect expected;
    };
    const int far = INT32_MAX - 160000 + 800;  // kMax counted from a parent 800 wide
    const Case cases[] = {
        // Centred, and moved from the centre.
        {"{x = kCenter, w = 200, h = 10}", 800, 600, TRect(300, 0, 500, 10)},
        {"{x = kCenter + 10, w = 200, h = 10}", 800, 600, TRect(310, 0, 510, 10)},
        // From the far edge.
        {"{x = kMax - 20, w = 20, h = 10}", 800, 600, TRect(780, 0, 800, 10)},
        {"{align = kHAlignRight, x = kMax, w = 100, h = 10}", 800, 600, TRect(700, 0, 800, 10)},
        {"{align = kHAlignCenter, x = 400, w = 100, h = 10}", 800, 600, TRect(350, 0, 450, 10)},
        {"{align = kHAlignCenter + kHAlignRight, x = 400, w = 100, h = 10}", 800, 600, TRect(350, 0, 450, 10)},
        {"{align = kVAlignBottom, y = kMax, h = 50, w = 10}", 800, 600, TRect(0, 550, 10, 600)},
        {"{align = kVAlignCenter, y = 300, h = 100, w = 10}", 800, 600, TRect(0, 250, 10, 350)},
        // Sizes reaching to the far edge.
        {"{x = 0, w = kMax, h = 10}", 800, 600, TRect(0, 0, 800, 10)},
        {"{x = 20, w = kMax - 40, h = 10}", 800, 600, TRect(20, 0, 760, 10)},
        {"{x = kCenter, w = kMax - 100, h = 10}", 800, 600, TRect(50, 0, 750, 10)},
        {"{x = kCenter + 10, w = kMax - 100, h = 10}", 800, 600, TRect(70, 0, 750, 10)},
        {"{x = kCenter - 10, w = kMax - 100, h = 10}", 800, 600, TRect(50, 0, 730, 10)},
        {"{y = kMax - 20, h = kMax, w = 800}", 800, 600, TRect(0, 580, 800, 600)},
        // A negative size lies before the position.
        {"{x = 500, w = -100, h = 10}", 800, 600, TRect(400, 0, 500, 10)},
        // ... and one reaching to the far edge is read as a positive one.
        {"{x = 100, w = -kMax, h = 10}", 800, 600, TRect(100, 0, 800, 10)},
        // Plain pixels.
        {"{x = 10, y = 20, w = 30, h = 40}", 800, 600, TRect(10, 20, 40, 60)},
        // The first pass leaves a centred window of open width alone.
        {"{x = kCenter, h = 10}", 800, 600, TRect(0, 0, 0, 10)},
        // A parent of width 0 cannot place a window relative to it.
        {"{x = kCenter, w = 200, h = 10}", 0, 0, TRect(0, 0, 0, 10)},
        {"{x = kMax - 10, w = kMax, h = kMax}", 0, 0, TRect(0, 0, 0, 0)},
        // Without a parent the encoded position is taken as written.
        {"{x = kCenter, w = 200, h = 10}", -1, -1, TRect(80000, 0, 80200, 10)},
        // Missing keys read as their defaults, mistyped ones as 0, numeric strings as numbers.
        {"{}", 800, 600, TRect(0, 0, 0, 0)},
        {"{x = 'left', w = true, y = {}, h = 10}", 800, 600, TRect(0, 0, 0, 10)},
        {"{x = '12', w = ' 30 ', h = 10}", 800, 600, TRect(12, 0, 42, 10)},
        {"{x = 0/0, w = 50, h = 10}", 800, 600, TRect(0, 0, 50, 10)},
        {"{x = 12.9, w = 50.7, h = -0.5}", 800, 600, TRect(12, 0, 62, 0)},
        // Huge coordinates stay inside the int range.
        {"{x = 1e12, w = 50, h = 10}", 800, 600, TRect(far, 0, far + 50, 10)},
        {"{x = -1e12, w = 50, h = 10}", 800, 600, TRect(INT32_MIN, 0, INT32_MIN + 50, 10)},
        {"{x = 10, w = 1e12, h = 10}", 800, 600, TRect(10, 0, far, 10)},
    };

    TScript script;
    for (const Case& c : cases) {
        TWindow parent;
        parent.SetSize(std::max(c.parentWidth, 0), std::max(c.parentHeight, 0));
        auto* window = new TWindow();
        std::unique_ptr<TWindow> orphan;
        if (c.parentWidth >= 0)
            parent.AddChild(window, false);
        else
            orphan.reset(window);
        auto style = Describe(script, c.description);
        window->ApplyAlign(*style, false);
        EXPECT_EQ(window->GetRect(), c.expected) << c.description << " in a parent " << c.parentWidth << " wide";
    }
}

TEST(PlacementTest, TheSecondPassPlacesWhatTheFirstLeftOpen) {
    TScript script;
    TWindow parent;
    parent.SetSize(800, 600);

    // Centred, with its size known only from its children.
    auto* fitted = new TWindow();
    parent.AddChild(fitted, false);
    auto style = Describe(script, "{name = 'fitted', x = kCenter, y = kCenter, fit = true}");
    fitted->SetFlags(fitted->GetFlags() | TWindow::kPendingInit | TWindow::kPendingPostChildrenInit);
    fitted->Init(*style);
    EXPECT_EQ(fitted->GetName(), TString("fitted"));
    EXPECT_EQ(fitted->GetRect(), TRect(0, 0, 0, 0));
    auto* child = new TWindow();
    fitted->AddChild(child, false);
    child->SetPosition(20, 10);
    child->SetSize(80, 30);
    fitted->PostChildrenInit(*style);
    EXPECT_EQ(fitted->GetRect(), TRect(350, 280, 450, 320));
    EXPECT_FALSE(fitted->GetFlags() & (TWindow::kPendingInit | TWindow::kPendingPostChildrenInit));

    // Placed in the first pass: the second pass keeps it there.
    auto* placed = new TWindow();
    parent.AddChild(placed, false);
    auto absolute = Describe(script, "{x = 10, y = 10, w = 100, h = 100}");
    placed->Init(*absolute);
    parent.SetSize(400, 300);
    placed->PostChildrenInit(*absolute);
    EXPECT_EQ(placed->GetRect(), TRect(10, 10, 110, 110));
}

TEST(PlacementTest, PostChildrenInitOutsideTheScriptIsLogged) {
    qztest::LogCapture log;
    TScript script;
    TWindow window;
    window.SetName("lonely");
    auto style = Describe(script, "{}");
    window.PostChildrenInit(*style);
    EXPECT_TRUE(log.Contains(":TWindow:lonely]::PostChildrenInit()"));
}

TEST(PlacementTest, FitToChildrenGrowsButNeverShrinks) {
    TWindow window;
    window.SetSize(50, 200);
    auto* wide = new TWindow();
    window.AddChild(wide, false);
    wide->SetPosition(30, 5);
    wide->SetSize(100, 10);
    window.FitToChildren();
    EXPECT_EQ(window.GetRect(), TRect(0, 0, 130, 200));

    TWindow empty;
    empty.SetSize(7, 9);
    empty.FitToChildren();
    EXPECT_EQ(empty.GetRect(), TRect(0, 0, 7, 9));
}
