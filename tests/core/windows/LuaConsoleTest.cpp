// The developer console over the platform's window manager and script: F4 and the focus, lines
// typed and run, what print and the chained error hooks write, the input it keeps from the game,
// its panel on the recording device, and nothing at all without cheat mode.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/render/TBasicEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextGraphic.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformServices.h"
#include "core/shell/TSettings.h"
#include "core/shell/developer_check.h"
#include "core/windows/TLuaConsole.h"
#include "core/windows/TLuaConsoleWindow.h"
#include "core/windows/TTextEdit.h"
#include "core/windows/TWindowManager.h"
#include "core/windows/TWindowScript.h"
#include "platform/gpu/null/gpu_device_null.h"
#include "tests/core/shell/PlatformFixture.h"
#include "tests/core/windows/ManagerTestSupport.h"
#include "support/HostileScripts.h"

using namespace OC50;
using qztest::Journal;
using qztest::Probe;

namespace {

// What the dialog library does not define yet.
constexpr const char* kDialogStandIn = "kMax = 160000; function Color(r, g, b, a) return { r, g, b, a } end";

// Runs the console inside a started platform with a real window manager and script, over a device
// that only records. Each test first calls CheatMode and then console.Init itself, because Init
// makes the console window only when cheat mode is already on.
class LuaConsoleTest : public qztest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        TPlatformServices& services = PlatformServices();
        // The factories are in place before StartPlatform, so the manager and script fetched after
        // it are the kinds the console needs.
        services.createWindowManager = [] { return std::make_shared<TWindowManager>(); };
        services.createWindowScript = [](TWindowManager* m) { m->SetScript(new TWindowScript()); };
        services.isDeviceReady = [] { return true; };
        ASSERT_EQ(qzgpu::CreateDevice("null", nullptr, qzgpu::PresentParams{800, 600, false, 0}, device), qzgpu::kOk);
        TRendererImpl* impl = TRenderer::GetInstance()->GetImpl();
        impl->SetDevice(device.get());
        impl->SetDeviceState(TRendererImpl::kStateCreated);
        impl->SetScreenSize(800, 600);
        impl->SetDeviceState(TRendererImpl::kStateReset);
        impl->SetDeviceState(TRendererImpl::kStateRestored);
        // The draw cache's buffers, which no device start-up step makes yet.
        TRenderer::GetInstance()->GetData()->drawCache->InitBuffers();

        StartPlatform();
        manager = TPlatform::GetInstance()->GetWindowManager();
        ASSERT_NE(manager, nullptr);
        manager->SetRootWindow(new TScreen());
        // The probe covers the whole screen and takes the mouse, so a click that gets past the
        // console shows up in the journal.
        game = new Probe(journal, "game", TRect(0, 0, 800, 600));
        game->handleMouse = true;
        manager->GetRootWindow()->AddChild(game, false);
        // The game holds the focus at the start, which lets a test see the focus leave and come
        // back.
        manager->SetFocus(game);

        script = manager->GetScript();
        // Runs before any Init, since the console's controls are built by script.
        script->DoLuaString(kDialogStandIn);
    }

    // The developer check is shared by the whole process and would otherwise leak into later
    // tests. The renderer goes before the device because it was handed only a raw pointer to it.
    void TearDown() override {
        PlatformFixture::TearDown();
        TSettings::SetDeveloperCheck(&CheckDeveloperCode);
        TRenderer::Destroy();
        device.reset();
    }

    // The developer mode as a valid cheat code turns it on.
    static void CheatMode(bool on) {
        // Accepts whatever strings it is given, so no real code is needed. It stays in force until
        // TearDown puts CheckDeveloperCode back.
        TSettings::SetDeveloperCheck([](const TString&, const TString&, const TString&) { return true; });
        TSettings::SetSetting("encryptionkey", "key");
        TSettings::SetSetting("cheatcode", on ? "code" : "");
    }

    // The game's message hook: the console first, then the window manager.
    bool Send(int kind, int code = 0, uint32_t modifiers = 0, TPoint point = TPoint(10, 10)) {
        // True means that the console took the event. The manager's own answer is dropped, so
        // false says only that the event was passed on: a click on the hidden console returns
        // false although the game handles it.
        TWindowEvent event = qztest::MakeEvent(kind, point, code);
        event.modifiers = modifiers;
        if (console.HandleMessage(event))
            return true;
        manager->HandleEvent(event);
        return false;
    }
    // Sets the line's text directly and sends only Enter (13) as an event. The ASSERT leaves just
    // this helper when there is no input line; the calling test goes on.
    void Type(const char* line) {
        auto* input = static_cast<TText*>(console.GetState().inputLine.Get());
        ASSERT_NE(input, nullptr);
        input->SetText(line);
        EXPECT_TRUE(Send(TWindowEvent::Char, 13));
        EXPECT_TRUE(input->GetText().IsEmpty()) << "the input line is cleared";
    }
    std::string Text() const { return console.GetWindow() ? console.GetWindow()->GetText().CStr() : "<none>"; }
    bool EndsWith(const std::string& tail) const {
        // The size test comes first because the unsigned subtraction would wrap for a text shorter
        // than the tail.
        const std::string text = Text();
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
    // The device counts primitives as a running total, so one frame's share is the difference
    // around a single Draw.
    uint64_t PrimitivesOfOneFrame() {
        const uint64_t before = static_cast<qzgpu::NullDevice&>(*device).PrimitivesDrawn();
        manager->Draw();
        return static_cast<qzgpu::NullDevice&>(*device).PrimitivesDrawn() - before;
    }

    std::unique_ptr<qzgpu::Device> device;
    TWindowManager* manager = nullptr;
    TWindowScript* script = nullptr;
    Journal journal;
    Probe* game = nullptr;
    // As a member it is destroyed after TearDown has run, so it outlives the test's platform
    // session.
    TLuaConsole console;
};

TEST_F(LuaConsoleTest, F4ShowsTheConsoleAndTwiceGivesTheFocusBack) {
    CheatMode(true);
    console.Init(768, 576);
    TLuaConsoleWindow* window = console.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(manager->IsTopWindow(window));
    EXPECT_FALSE(window->GetFlags() & TWindow::kVisible);
    EXPECT_EQ(TRect(0, 0, 768, 576), window->GetRect());
    EXPECT_EQ("test", Text());
    TWindow* input = console.GetState().inputLine.Get();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsKindOf(TTextEdit::ClassId()));
    EXPECT_EQ(TRect(0, 556, 768, 576), input->GetRect()) << "along the bottom edge, as wide as the panel";
    EXPECT_EQ(window->GetDefaultFocus(), input);
    // Zero here also shows that the screen and the game probe draw nothing, so the primitives
    // counted once the console is shown are its own.
    EXPECT_EQ(0u, PrimitivesOfOneFrame()) << "hidden";

    EXPECT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));
    EXPECT_TRUE(window->GetFlags() & TWindow::kVisible);
    EXPECT_EQ(manager->GetFocus(), input);
    EXPECT_GT(PrimitivesOfOneFrame(), 2u) << "the panel's two triangles and its text";
    // Alt+F4 is the game's (and the window system's), not the console's.
    EXPECT_FALSE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey, TWindowEvent::kAlt));
    EXPECT_TRUE(console.GetState().shown);

    EXPECT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));
    EXPECT_FALSE(window->GetFlags() & TWindow::kVisible);
    // The focus returns to the window that had it before the first F4, not merely away from the
    // input line.
    EXPECT_EQ(manager->GetFocus(), game);
}

TEST_F(LuaConsoleTest, TypedLinesRunAndPrintWritesIntoTheConsole) {
    CheatMode(true);
    console.Init(768, 576);
    ASSERT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));

    Type("=1+2");
    // The start text, the echoed line and the result each stand on their own line; the leading =
    // asks for the value of the expression.
    EXPECT_EQ("test\n=1+2\n3", Text());

    // The cases share one script and one growing text, so their order matters: the one that
    // replaces DumpTable breaks table printing for whatever follows it.
    struct Case {
        const char* line;
        std::string shown;  // what the console shows after the echoed line
    } cases[] = {
        {"print('a', 1, 'b')", "\na 1 b"},
        {"print(nil)", "\n"},
        {"print('x', print, 'y')", "\nx y"},
        {"p({ k = 'v' })", "Dump Table: \n  k -> v\n\n"},
        {"t = {} t.self = t print(t)", "  ...\n"},  // a table holding itself ends at the depth limit
        {"DebugOut('debug text')", "\ndebug text"},
        {"error('boom')", "boom"},
        {"print(", "'<eof>'"},  // a syntax error reaches the console through LuaErrorMessage
        // A table dump that fails is reported, and the print goes on.
        {"DumpTable = function() error('dump broke', 0) end print({}, 'after')",
         "Lua Error: dump broke\n\twhen printing a table\nafter"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Type(c.line);
        const std::string text = Text();
        const std::string echo = std::string("\n") + c.line;
        // Earlier cases are still in the text, so the last echo is the one wanted. The search for
        // the result starts behind it: "boom" already occurs in the typed error('boom') and must
        // not count.
        const size_t at = text.rfind(echo);
        ASSERT_NE(std::string::npos, at) << "the line is echoed";
        EXPECT_NE(std::string::npos, text.find(c.shown, at + echo.size())) << text.substr(at);
    }
}

// The panel draws its text with the engine's text drawing, the last lines in view, printed text
// as printed (never read as mark-up); and it draws untextured though the shared 2D effect still
// holds the texture a particle effect drew with.
TEST_F(LuaConsoleTest, ThePanelShowsItsTextUntexturedWhateverTheSharedEffectHolds) {
    CheatMode(true);
    console.Init(768, 576);
    ASSERT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));
    Type("=1+2");
    Type(R"(print('<b>a\\b</b>'))");
    auto& null = static_cast<qzgpu::NullDevice&>(*device);
    auto spark = TSurfaceTexture::Create(8, 8, true, 0, true, true);
    ASSERT_TRUE(spark);
    auto* effect = dynamic_cast<TBasicEffect*>(TRenderer::GetInstance()->Get2dEffect().get());
    ASSERT_NE(effect, nullptr);
    // Leaves a texture on the effect that the panel also draws with; a panel that did not clear it
    // would be drawn textured.
    effect->SetTexture(spark);

    // Drops the calls made so far, so that the record holds just the next frame.
    null.ClearRecord();
    manager->Draw();
    const TTextGraphic* graphic = console.GetWindow()->GetTextGraphic();
    ASSERT_NE(graphic, nullptr);
    // The graphic's text has < and backslash escaped. The typed line holds two backslashes and
    // shows four here; Lua reads them as one, so the printed line shows two.
    EXPECT_EQ(std::string(graphic->GetText().CStr()), "test\n=1+2\n3\n" R"(print('\<b>a\\\\b\</b>'))" "\n" R"(\<b>a\\b\</b>)");
    EXPECT_EQ(graphic->GetLineCount(), 5);
    EXPECT_EQ(graphic->m_scroll, 0.0f) << "all lines fit";
    bool textured = false;
    int triangleDraws = 0, lineDraws = 0, untexturedTriangleDraws = 0;
    // Replays the frame in order, remembering whether the last successful SetTexture on index 0
    // set a texture, and judges each draw by that state.
    for (const qzgpu::RecordedCall& call : null.Calls()) {
        if (call.kind == qzgpu::CallKind::SetTexture && call.index == 0 && call.result == qzgpu::kOk)
            textured = call.value != 0;
        if (call.kind != qzgpu::CallKind::DrawUser && call.kind != qzgpu::CallKind::DrawIndexedUser) continue;
        const auto type = static_cast<qzgpu::PrimitiveType>(call.state);
        // For draw calls the state field carries the primitive type. Line lists are the text;
        // every other type counts as triangles.
        if (type == qzgpu::PrimitiveType::LineList) {
            ++lineDraws;
        } else {
            ++triangleDraws;
            untexturedTriangleDraws += !textured;
        }
    }
    EXPECT_GE(triangleDraws, 1) << "the panel";
    // Together with the check for at least one triangle draw, this cannot pass on an empty frame.
    EXPECT_EQ(untexturedTriangleDraws, triangleDraws) << "the panel is drawn with no texture";
    EXPECT_GE(lineDraws, 1) << "the text";

    // More lines than the panel holds: the last ones are in view, above the input line.
    script->DoLuaString("for i = 1, 100 do print('line', i) end");
    manager->Draw();
    EXPECT_EQ(graphic->m_scroll, static_cast<float>(graphic->GetBottomScrollLine(1.0f)));
    // The loop adds 100 lines to the 5 already there, so the view must have moved far from the
    // start.
    EXPECT_GT(graphic->m_scroll, 70.0f);
    EXPECT_EQ(graphic->GetHeight(), 576 - TLuaConsoleWindow::kInputLineHeight);
}

TEST_F(LuaConsoleTest, WhileShownTheGameGetsNoClicks) {
    CheatMode(true);
    console.Init(768, 576);
    // Both calls return false because the hidden console passes the events on.
    EXPECT_FALSE(Send(TWindowEvent::LeftDown));
    EXPECT_FALSE(Send(TWindowEvent::LeftUp));
    EXPECT_EQ((std::vector<std::string>{"game"}), qztest::Only(journal, "down")) << "hidden, the click is the game's";
    journal.clear();

    ASSERT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));
    // Presses, moves and releases are kept from the game while the console is shown, though the
    // pointer at (10, 10) is over both.
    for (int kind : {TWindowEvent::LeftDown, TWindowEvent::Move, TWindowEvent::LeftUp})
        EXPECT_TRUE(Send(kind)) << kind;
    // These kinds still go on to the window manager.
    for (int kind : {TWindowEvent::Button, TWindowEvent::Leave, TWindowEvent::Hover, TWindowEvent::KeyUp})
        EXPECT_FALSE(Send(kind)) << kind;
    EXPECT_FALSE(Send(TWindowEvent::Char, 'a')) << "characters other than Enter reach the input line";
    EXPECT_TRUE(qztest::Only(journal, "down").empty());
    EXPECT_TRUE(qztest::Only(journal, "up").empty());
    EXPECT_TRUE(qztest::Only(journal, "move").empty());
}

TEST_F(LuaConsoleTest, TheFocusIsNotGivenBackToAWindowDestroyedMeanwhile) {
    CheatMode(true);
    console.Init(768, 576);
    // The first round leaves the window queued but still in memory, the second really deletes it.
    // In both, the remembered focus must count as gone.
    for (bool deleteNow : {false, true}) {
        SCOPED_TRACE(deleteNow ? "deleted" : "queued for deletion");
        auto* other = new Probe(journal, "other", TRect(0, 0, 10, 10));
        manager->GetRootWindow()->AddChild(other, false);
        manager->SetFocus(other);
        ASSERT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));
        manager->SafeDestroyWindow(other);
        if (deleteNow)
            manager->DeletePendingWindows();
        EXPECT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));
        // The focus ends on nothing; it does not fall back to the game window.
        EXPECT_EQ(nullptr, manager->GetFocus());
        // Empties the queue left by the first round before the next one starts.
        manager->DeletePendingWindows();
    }
}

TEST_F(LuaConsoleTest, WithoutAnInputLineEnterRunsNothing) {
    CheatMode(true);
    // Replaced before Init, so the dialog script runs but makes no controls. The console window
    // itself still exists.
    script->DoLuaString("function MakeDialog(t) end");
    console.Init(768, 576);
    EXPECT_EQ(nullptr, console.GetState().inputLine.Get());
    ASSERT_TRUE(Send(TWindowEvent::KeyDown, TLuaConsole::kToggleKey));
    EXPECT_EQ(nullptr, manager->GetFocus()) << "the focus moves to nothing";
    // Enter is still taken from the game although there is no line to run.
    EXPECT_TRUE(Send(TWindowEvent::Char, 13));
    EXPECT_EQ("test", Text());
}

TEST_F(LuaConsoleTest, TheTextKeepsABoundedTail) {
    CheatMode(true);
    console.Init(768, 576);
    {
        // Ten thousand prints, each cutting the text to its tail, are the script's time: a slow
        // build on a loaded machine needs more than the game's second for them.
        const qztest::ScopedTimeEnough time;
        // Uncut, the text would be 98898 bytes: "test" plus 10000 lines of six characters and
        // their digits.
        script->DoLuaString("for i = 1, 10000 do print('line', i) end");
    }
    const std::string text = Text();
    EXPECT_LE(text.size(), static_cast<size_t>(TLuaConsoleWindow::kMaxTextBytes));
    EXPECT_TRUE(EndsWith("\nline 10000"));
    // The text would still begin with "test" had nothing been cut; a cut in mid-line would leave
    // part of a line in front.
    EXPECT_EQ(0u, text.find("\nline ")) << "cut at a line start";
}

TEST_F(LuaConsoleTest, WithoutCheatModeNothingIsMadeOrTaken) {
    CheatMode(false);
    // Keeps the print function from before Init, because with cheat mode on Init puts the
    // console's own in its place.
    script->DoLuaString("gBuiltinPrint = print");
    console.Init(768, 576);
    EXPECT_EQ(nullptr, console.GetWindow());
    // F4, a click and Enter are the inputs that a shown console would take; here each one passes
    // through.
    for (int kind : {TWindowEvent::KeyDown, TWindowEvent::LeftDown, TWindowEvent::Char})
        EXPECT_FALSE(Send(kind, kind == TWindowEvent::KeyDown ? TLuaConsole::kToggleKey : 13));
    EXPECT_EQ(manager->GetFocus(), game);
    // The script's own print is still there.
    script->DoLuaString("gSamePrint = print == gBuiltinPrint");
    lua_State* L = script->GetOwnState();
    lua_getglobal(L, "gSamePrint");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(0u, PrimitivesOfOneFrame());
}

} // namespace
