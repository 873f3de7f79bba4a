// The developer console in the running game (cheat mode, F4), through the game's start-up, its
// message hook and its frames on OpenGL: the panel shows its text, darkens the menu evenly (no
// texture left on the shared 2D effect by what drew before it, a click's sparkles included), and
// takes the clicks before the game, whose sparkles do not start under it.
#include "core/engine/TDisplay.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TSettings.h"
#include "core/shell/TWindowEvent.h"
#include "core/shell/developer_check.h"
#include "core/windows/TLuaConsole.h"
#include "core/windows/TLuaConsoleWindow.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/app/TClickSparkles.h"
#include "game/app/game_entry.h"
#include "platform/gpu/golden_image.h"
#include "support/HostileScripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qzgametest;

bool ConsoleMenuShown() {
    OC50::TModalWindow* top = OC50::TPlatform::GetInstance()->GetWindowManager()->GetTopModal();
    return top && top->FindChild("quit", -1) != nullptr;
}

void ConsoleHook(int kind, OC50::TPoint point = OC50::TPoint(0, 0), int code = 0) {
    OC50::TWindowEvent event;
    event.kind = kind;
    event.point = point;
    event.code = code;
    GameMessageHook(&event);
}

void ConsoleClick(OC50::TPoint point) {
    for (const int kind : {OC50::TWindowEvent::Move, OC50::TWindowEvent::LeftDown, OC50::TWindowEvent::LeftUp})
        ConsoleHook(kind, point);
}

size_t ConsoleSparkles() { return TClickSparkles::Get() ? TClickSparkles::Get()->GetEffectCount() : 0; }

bool ConsoleReadBack(qztest::Image& image) {
    OC50::TDisplay* display = OC50::TDisplay::GetInstance();
    qzgpu::Device* device = display ? display->GetDevice() : nullptr;
    if (!device)
        return false;
    const qzgpu::PresentParams& params = device->GetPresentParams();
    image = qztest::Image(params.width, params.height);
    return device->ReadPixels(nullptr,
                              qzgpu::Rect{0, 0, static_cast<int32_t>(params.width), static_cast<int32_t>(params.height)},
                              image.pixels.data(), params.width * 4) == qzgpu::kOk;
}

// Where a console line's error says it is: the interpreter names a chunk of text by its first
// characters.
std::string ConsolePlace(const std::string& line) {
    const std::string shown = line.size() <= 48 ? line : line.substr(0, 45) + "...";
    return "[string \"" + shown + "\"]:1: ";
}

int ConsoleChannel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

class ConsoleInTheGameTest : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        // Any cheat code turns the developer mode on here.
        OC50::TSettings::SetDeveloperCheck([](const OC50::TString&, const OC50::TString&, const OC50::TString&) {
            return true;
        });
    }
    void TearDown() override {
        OC50::TSettings::SetDeveloperCheck(&OC50::CheckDeveloperCode);
        GameRun::TearDown();
    }
};

TEST_F(ConsoleInTheGameTest, F4OpensAPanelThatShowsItsTextAndTakesTheClicks) {
    Probe probe;
    probe.realDisplay = true;
    qztest::Image hidden, shown;
    qztest::Image* grab = nullptr;
    bool grabbed = false;
    probe.afterDraw = [&] {
        if (grab)
            grabbed = ConsoleReadBack(*grab);
        grab = nullptr;
    };
    size_t sparklesBefore = 0, sparklesAfter = 0;
    probe.steps.push_back([] { return ConsoleMenuShown(); });
    // A click on the game below the panel's corner starts sparkles; this frame is the menu alone.
    probe.steps.push_back([&] {
        ConsoleClick(OC50::TPoint(900, 700));
        sparklesBefore = ConsoleSparkles();
        grab = &hidden;
        return true;
    });
    probe.steps.push_back([&] {
        ConsoleHook(OC50::TWindowEvent::KeyDown, OC50::TPoint(0, 0), OC50::TLuaConsole::kToggleKey);
        auto* input = static_cast<OC50::TText*>(OC50::LuaConsole().GetState().inputLine.Get());
        EXPECT_NE(input, nullptr);
        if (input)
            input->SetText("=1+2");
        ConsoleHook(OC50::TWindowEvent::Char, OC50::TPoint(0, 0), 13);
        // Clicks on the open console are its own.
        ConsoleClick(OC50::TPoint(300, 300));
        sparklesAfter = ConsoleSparkles();
        grab = &shown;
        return true;
    });
    EXPECT_EQ(0, Run(probe, "--cheat=code"));
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(sparklesBefore, 1u);
    EXPECT_EQ(sparklesAfter, 1u) << "no sparkles under the console";
    ASSERT_EQ(hidden.width, shown.width);
    ASSERT_GE(shown.width, 768u);

    // Below the text and above the input line, the panel halves the menu evenly: black at alpha
    // 128 with no texture.
    int uneven = 0, points = 0;
    for (uint32_t y = 120; y < 540; y += 20)
        for (uint32_t x = 200; x < 760; x += 20) {
            ++points;
            const uint32_t under = hidden.At(x, y), over = shown.At(x, y);
            for (int shift : {0, 8, 16}) {
                const int expected = ConsoleChannel(under, shift) * 127 / 255;
                if (std::abs(ConsoleChannel(over, shift) - expected) > 3) {
                    ++uneven;
                    break;
                }
            }
        }
    EXPECT_EQ(uneven, 0) << "of " << points << " points of the panel";
    // Nothing under the panel is brighter than half: near-white pixels in its corner are its text
    // ("test", "=1+2", "3").
    int white = 0;
    for (uint32_t y = 0; y < 90; ++y)
        for (uint32_t x = 0; x < 120; ++x)
            white += ConsoleChannel(shown.At(x, y), 0) > 200 && ConsoleChannel(shown.At(x, y), 8) > 200 &&
                     ConsoleChannel(shown.At(x, y), 16) > 200;
    EXPECT_GT(white, 60) << "the console's text";
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

}  // namespace

namespace {

// Lines typed into the console that fail at run time show their error there, and the lines
// after them still run.
TEST_F(ConsoleInTheGameTest, ALineThatRaisesShowsItsErrorInTheConsoleAndTheNextLineRuns) {
    Probe probe;
    std::string text;
    probe.steps.push_back([] { return ConsoleMenuShown(); });
    probe.steps.push_back([&] {
        ConsoleHook(OC50::TWindowEvent::KeyDown, OC50::TPoint(0, 0), OC50::TLuaConsole::kToggleKey);
        auto* input = static_cast<OC50::TText*>(OC50::LuaConsole().GetState().inputLine.Get());
        EXPECT_NE(input, nullptr);
        for (const char* line : {"error('boom')", "=nosuch.field", "=1+2"}) {
            if (input)
                input->SetText(line);
            ConsoleHook(OC50::TWindowEvent::Char, OC50::TPoint(0, 0), 13);
        }
        return true;
    });
    AddWait(probe, 3);
    probe.steps.push_back([&] {
        const OC50::TLuaConsoleWindow* window = OC50::LuaConsole().GetWindow();
        text = window ? window->GetText().CStr() : "";
        return true;
    });
    EXPECT_EQ(0, Run(probe, "--cheat=code"));
    EXPECT_NE(std::string::npos, text.find("\nerror('boom')\nLua Error: [string \"error('boom')\"]:1: boom\n\twhen running"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find("\n=nosuch.field\nLua Error: [string \"p(nosuch.field)\"]:1: attempt to index global 'nosuch' (a nil "
                        "value)\n\twhen running"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\n=1+2\n3")) << text;
}

}  // namespace

namespace {

size_t ConsoleCount(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Lines that would crash the game, freeze it or reach native code: each shows its one error in
// the console, the game goes on drawing, and the next line runs. A line that opens a modal and
// closes it leaves what is typed to the console's input line.
TEST_F(ConsoleInTheGameTest, LinesThatWouldCrashOrFreezeTheGameShowOneErrorEachAndTypingGoesOn) {
    const std::string assets = UseOwnAssets({});
    WriteOwnAsset(assets, "scripts/closes.lua", "MakeDialog{ Window{ name = 'brief', w = 100, h = 100 } }\n"
                                                "error('the dialog closes')\n");
    std::vector<qztest::HostileScript> lines(std::begin(qztest::kHostileScripts), std::end(qztest::kHostileScripts));
    lines.insert(lines.end(), std::begin(qztest::kWindowNativeLoops), std::end(qztest::kWindowNativeLoops));
    lines.push_back({"newproxy(true)", "attempt to call global 'newproxy'"});
    // Opens a modal and closes it.
    lines.push_back({"DoModal('scripts/closes.lua')", "the dialog closes"});
    Probe probe;
    int draws = 0;
    probe.afterDraw = [&] { ++draws; };
    std::string text;
    std::string typed;
    int drawsAfterLines = 0;
    // The console and the log as the hostile lines left them, before the full state's two runs:
    // on a slow machine the first of those may end by its time, with a line the rows also count.
    std::string textBeforeFull;
    std::string logBeforeFull;
    probe.steps.push_back([] { return ConsoleMenuShown(); });
    auto* input = static_cast<OC50::TText*>(nullptr);
    probe.steps.push_back([&] {
        ConsoleHook(OC50::TWindowEvent::KeyDown, OC50::TPoint(0, 0), OC50::TLuaConsole::kToggleKey);
        input = static_cast<OC50::TText*>(OC50::LuaConsole().GetState().inputLine.Get());
        return input != nullptr;
    });
    size_t ran = 0;
    for (const qztest::HostileScript& line : lines) {
        probe.steps.push_back([&input, &line, &ran] {
            input->SetText(line.script);
            qztest::UseTimeLimitOf(&line);
            ConsoleHook(OC50::TWindowEvent::Char, OC50::TPoint(0, 0), 13);
            ++ran;
            qztest::UseTimeLimitOf(nullptr);
            return true;
        });
        AddWait(probe, 2);
    }
    // Two lines in a row on a state the first fills and keeps full: the engine's pushes around
    // the second fit, which lets it go; the lines typed after run as ever.
    const qztest::HostileScript& full = qztest::kFullStateScript;
    AddStep(probe, [&] {
        const OC50::TLuaConsoleWindow* window = OC50::LuaConsole().GetWindow();
        textBeforeFull = window ? window->GetText().CStr() : "";
        logBeforeFull = Log();
    });
    // A loop of a native the console wraps in Lua of its own, which shows each call: after the
    // rows, whose errors it would push out of the console's tail.
    const qztest::HostileScript wrapped = {"for i = 1, 1e7 do _ALERT('a line') end", qztest::kPastItsTime, 200};
    std::string logAfterWrapped;
    probe.steps.push_back([&input, &wrapped] {
        input->SetText(wrapped.script);
        qztest::UseTimeLimitOf(&wrapped);
        ConsoleHook(OC50::TWindowEvent::Char, OC50::TPoint(0, 0), 13);
        qztest::UseTimeLimitOf(nullptr);
        return true;
    });
    AddWait(probe, 2);
    AddStep(probe, [&] { logAfterWrapped = Log(); });
    probe.steps.push_back([&input, &full] {
        for (int twice = 0; twice < 2; ++twice) {
            input->SetText(full.script);
            ConsoleHook(OC50::TWindowEvent::Char, OC50::TPoint(0, 0), 13);
        }
        return true;
    });
    AddWait(probe, 2);
    AddStep(probe, [&] { drawsAfterLines = draws; });
    AddWait(probe, 3);
    // Typed as the window system delivers it: the characters reach the input line.
    AddStep(probe, [&] {
        for (const char c : std::string("=1"))
            ConsoleHook(OC50::TWindowEvent::Char, OC50::TPoint(0, 0), c);
        typed = input->GetText().CStr();
        ConsoleHook(OC50::TWindowEvent::Char, OC50::TPoint(0, 0), 13);
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        const OC50::TLuaConsoleWindow* window = OC50::LuaConsole().GetWindow();
        text = window ? window->GetText().CStr() : "";
    });
    EXPECT_EQ(0, Run(probe, "--cheat=code"));
    ASSERT_EQ(ran, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const qztest::HostileScript& line = lines[i];
        SCOPED_TRACE(line.script);
        size_t same = 0;
        for (const qztest::HostileScript& other : lines)
            same += std::string(other.line) == line.line;
        // The line that says a run wrote past its lines is the log's; the console shows errors.
        if (!std::strstr(line.line, "log lines past")) {
            EXPECT_EQ(same, ConsoleCount(textBeforeFull, line.line)) << textBeforeFull;
        }
        EXPECT_EQ(same, ConsoleCount(logBeforeFull, line.line)) << logBeforeFull;
        // The time's line names the line typed, wherever in the engine's own Lua it ran out.
        if (std::strcmp(line.line, qztest::kPastItsTime) == 0) {
            const std::string place = ConsolePlace(line.script);
            size_t samePlace = 0;
            for (const qztest::HostileScript& other : lines)
                samePlace += std::strcmp(other.line, qztest::kPastItsTime) == 0 && ConsolePlace(other.script) == place;
            EXPECT_EQ(samePlace, ConsoleCount(logBeforeFull, place + qztest::kPastItsTime)) << logBeforeFull;
        }
    }
    EXPECT_EQ(1u, ConsoleCount(logAfterWrapped, ConsolePlace(wrapped.script) + wrapped.line) -
                      ConsoleCount(logBeforeFull, ConsolePlace(wrapped.script) + wrapped.line))
        << logAfterWrapped;
    EXPECT_EQ(ConsoleCount(logBeforeFull, wrapped.line) + 1, ConsoleCount(logAfterWrapped, wrapped.line))
        << "one line, naming the line typed";
    EXPECT_EQ(1u, ConsoleCount(text, full.line)) << text;
    EXPECT_EQ(1u, ConsoleCount(Log(), full.line)) << Log();
    EXPECT_GE(draws, drawsAfterLines + 3) << "the game goes on drawing";
    EXPECT_EQ("=1", typed) << "typing reaches the input line after a modal opened and closed";
    EXPECT_NE(std::string::npos, text.find("\n=1\n1")) << text;
}

}  // namespace
