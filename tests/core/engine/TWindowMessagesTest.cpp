/*
 * Checks how virtual keys and window events become the engine's TWindowEvents. The first tests
 * call TranslateVirtualKey alone, the next hand self-made qzwin events straight to MsgProc, and
 * the last push SDL events through a real TDisplay and PumpMessages. Results show up in two
 * places: input events are in Events() as soon as MsgProc returns, while activation, close and
 * full-screen changes sit in data's event queue until TEventQueue::DispatchEvents delivers them.
 * Many tests therefore check both places, and the order of pump, dispatch and check matters.
 */
#include "core/engine/TWindowMessages.h"

#include "EngineFixture.h"
#include "core/engine/TDisplay.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "platform/window/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace {

using OC50::TWindowEvent;
using OC50::TWindowMessages;

TEST(TWindowMessagesKeys, VirtualKeysTranslateToEngineKeyCodes) {
    // Keys that type a character map to that character, so keypad 96 gives '0'. The arrows,
    // Insert, Delete, Shift, Control, Alt and the function keys get negative codes, which cannot
    // collide with characters. F1 to F12 run in step: 112 gives -100, and 123, eleven further on,
    // gives -89.
    const std::map<int, int> table = {
        {13, 13},    {27, 27},    {9, 9},      {8, 8},      {38, -128},  {40, -127}, {37, -126},
        {39, -125},  {45, -124},  {33, -123},  {34, -122},  {16, -121},  {17, -120}, {18, -119},
        {46, -1},    {112, -100}, {123, -89},  {96, '0'},   {101, '5'},  {105, '9'}, {106, '*'},
        {107, '+'},  {187, '+'},  {108, 10},   {109, '-'},  {189, '-'},  {110, '.'}, {190, '.'},
        {111, '/'},  {191, '/'},  {186, ';'},  {188, ','},  {192, '`'},  {219, '['}, {220, '\\'},
        {221, ']'},  {222, '\''}, {65, 'A'},   {90, 'Z'},   {53, '5'},   {32, ' '},  {36, 36},
        {20, 20},    {226, 226},
    };
    for (const auto& [vk, code] : table)
        EXPECT_EQ(TWindowMessages::TranslateVirtualKey(vk), code) << "virtual key " << vk;
}

TEST(TWindowMessagesKeys, KeysWithoutACodeOfTheirOwnGetNone) {
    // F13 to F24; Print Screen (would read as ","), the Windows keys ("[", "\"), the menu key
    // ("]"), and numbers that are no key at all.
    for (int vk : {0, 124, 135, 44, 42, 43, 47, 91, 92, 93, 10, 59, -5, 256, 1000})
        EXPECT_EQ(TWindowMessages::TranslateVirtualKey(vk), 0) << "virtual key " << vk;
}

TEST(TWindowMessagesKeys, NoTwoKeysShareACodeUnlessTheyTypeTheSame) {
    // The keypad digits, plus, minus, full stop and slash deliberately share the main keys' codes.
    const std::set<std::pair<int, int>> twins = {{48, 96}, {49, 97}, {50, 98},  {51, 99},   {52, 100},
                                                 {53, 101}, {54, 102}, {55, 103}, {56, 104}, {57, 105},
                                                 {107, 187}, {109, 189}, {110, 190}, {111, 191}};
    // Maps each code to the first virtual key that produced it. Keys are tried in rising order and
    // emplace keeps the first owner, so a clash is reported as {lower, higher}, the order in which
    // twins must list its pairs. For example 48 takes '0' first, then 96 finds it taken and {48,
    // 96} is looked up.
    std::map<int, int> owner;
    for (int vk = 1; vk <= 255; ++vk) {
        const int code = TWindowMessages::TranslateVirtualKey(vk);
        // Code 0 means the key has no code, and many keys share it, so it must not count as a
        // clash.
        if (code == 0)
            continue;
        const auto [it, fresh] = owner.emplace(code, vk);
        if (!fresh) {
            EXPECT_TRUE(twins.count({it->second, vk})) << "virtual keys " << it->second << " and " << vk
                                                       << " share the code " << code;
        }
    }
}

class TWindowMessagesTest : public qztest::EngineFixture {
protected:
    // Goes straight to MsgProc without SDL or a window, so the key's effect can be checked on the
    // very next line.
    void Key(int vk, bool down, uint32_t modifiers, bool repeat = false) {
        qzwin::Event e;
        e.kind = down ? qzwin::EventKind::KeyDown : qzwin::EventKind::KeyUp;
        e.virtualKey = vk;
        e.modifiers = modifiers;
        e.repeat = repeat;
        TWindowMessages::MsgProc(data, e);
    }
    // The button matters for button events and the wheel value for wheel events; callers pass 0
    // for whichever does not apply.
    void Mouse(qzwin::EventKind kind, int button, int x, int y, uint32_t modifiers = 0, int wheel = 0) {
        qzwin::Event e;
        e.kind = kind;
        e.button = button;
        e.x = x;
        e.y = y;
        e.modifiers = modifiers;
        e.wheel = wheel;
        TWindowMessages::MsgProc(data, e);
    }
};

TEST_F(TWindowMessagesTest, KeysReachTheGameAtOnceWithTheirModifiers) {
    Key('A', true, qzwin::kModShift);
    Key(37, true, qzwin::kModExtended);
    Key('A', true, qzwin::kModAlt | qzwin::kModShift);                      // a system key
    Key('A', false, qzwin::kModAlt | qzwin::kModControl);                   // Control+Alt: not a system key
    Key(qzwin::kVkInsert, true, qzwin::kModShift | qzwin::kModExtended);   // the paste key
    // Asserted rather than expected, because the checks below index into the list.
    ASSERT_EQ(Events().size(), 5u);
    EXPECT_EQ(Events()[0].kind, TWindowEvent::KeyDown);
    EXPECT_EQ(Events()[0].code, 'A');
    EXPECT_EQ(Events()[0].modifiers, TWindowEvent::kShift);
    EXPECT_EQ(Events()[1].code, -126);
    EXPECT_EQ(Events()[1].modifiers, TWindowEvent::kExtended);
    EXPECT_EQ(Events()[2].modifiers, TWindowEvent::kAlt | TWindowEvent::kShift);
    EXPECT_EQ(Events()[3].kind, TWindowEvent::KeyUp);
    // The input had Alt and Control, yet only kControl comes out: Alt is dropped when Control is
    // held with it. With Shift instead, as in the event before, kAlt is kept.
    EXPECT_EQ(Events()[3].modifiers, TWindowEvent::kControl);
    EXPECT_EQ(Events()[4].code, -124);
    // Keys must bypass the queue, so nothing may be left waiting there.
    EXPECT_TRUE(data->GetEventQueue().empty());
}

TEST_F(TWindowMessagesTest, SomeKeysMakeNoEvent) {
    Key(91, true, 0);                                    // a Windows key: no code of its own
    Key(124, true, 0);                                   // F13
    // Insert gets through only in the Shift combination tested above, although its virtual key
    // does translate to a code (-124).
    Key(qzwin::kVkInsert, true, 0);                      // Insert alone
    Key(qzwin::kVkInsert, true, qzwin::kModControl);     // Control+Insert
    Key(qzwin::kVkF1, true, qzwin::kModAlt);             // the statistics key
    Key(qzwin::kVkF1, false, qzwin::kModAlt);
    // Even the release of Enter is swallowed while Alt is down, so the game does not see half of
    // the full-screen shortcut.
    Key(qzwin::kVkEnter, false, qzwin::kModAlt);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(data->GetEventQueue().empty());
}

// Alt+F1 flips the renderer's statistics overlay; a held key flips it once, F1 alone is a key.
TEST_F(TWindowMessagesTest, AltF1TogglesTheStatisticsOverlay) {
    // The renderer is a singleton that may outlive this test, so the test destroys it at the end
    // only if it was the one to create it.
    const bool made = OC50::TRenderer::PeekInstance() == nullptr;
    OC50::TRenderer* renderer = OC50::TRenderer::GetInstance();
    // The overlay may start in either state, so each check compares with this value instead of a
    // fixed one.
    const bool before = renderer->IsStatisticsOn();
    Key(qzwin::kVkF1, true, qzwin::kModAlt);
    EXPECT_NE(renderer->IsStatisticsOn(), before);
    // An auto-repeated press. If it toggled too, the overlay would be back at its first state and
    // the next check would fail.
    Key(qzwin::kVkF1, true, qzwin::kModAlt, true);
    Key(qzwin::kVkF1, false, qzwin::kModAlt);
    EXPECT_NE(renderer->IsStatisticsOn(), before);
    Key(qzwin::kVkF1, true, 0);
    EXPECT_NE(renderer->IsStatisticsOn(), before);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].code, -100);
    // A fresh press flips the overlay back, which also leaves an existing renderer as it was
    // found.
    Key(qzwin::kVkF1, true, qzwin::kModAlt);
    EXPECT_EQ(renderer->IsStatisticsOn(), before);
    if (made)
        OC50::TRenderer::Destroy();
}

TEST_F(TWindowMessagesTest, ButtonsWheelAndCharacters) {
    Mouse(qzwin::EventKind::ButtonDown, qzwin::kButtonLeft, 5, 6, qzwin::kModControl);
    Mouse(qzwin::EventKind::ButtonUp, qzwin::kButtonLeft, 5, 6);
    Mouse(qzwin::EventKind::ButtonDown, qzwin::kButtonRight, 1, 1);
    Mouse(qzwin::EventKind::ButtonUp, qzwin::kButtonRight, 1, 1);
    Mouse(qzwin::EventKind::ButtonDown, qzwin::kButtonMiddle, 1, 1);
    Mouse(qzwin::EventKind::ButtonUp, qzwin::kButtonMiddle, 1, 1);
    Mouse(qzwin::EventKind::ButtonDown, qzwin::kButtonX1, 1, 1);
    Mouse(qzwin::EventKind::ButtonDown, qzwin::kButtonX2, 1, 1);
    Mouse(qzwin::EventKind::ButtonUp, qzwin::kButtonX2, 1, 1);  // no event
    Mouse(qzwin::EventKind::Wheel, 0, 1, 1, 0, 1);
    Mouse(qzwin::EventKind::Wheel, 0, 1, 1, 0, 0);
    qzwin::Event c;
    c.kind = qzwin::EventKind::Char;
    // A code point above 16 bits must arrive whole as one Char event, not as two surrogate halves.
    c.codePoint = 0x1F600;
    TWindowMessages::MsgProc(data, c);

    // The left button has event kinds of its own; the others share Button and differ by code:
    // right 1 down and 0 up, middle 3 and 2, the extra buttons 4 and 5 on the press. The wheel
    // uses Button as well, with 6 for a wheel value of 1 and 7 for 0. Twelve inputs give eleven
    // events, since the release of X2 makes none.
    const std::vector<std::pair<int, int>> expected = {
        {TWindowEvent::LeftDown, 0}, {TWindowEvent::LeftUp, 0}, {TWindowEvent::Button, 1}, {TWindowEvent::Button, 0},
        {TWindowEvent::Button, 3},   {TWindowEvent::Button, 2}, {TWindowEvent::Button, 4}, {TWindowEvent::Button, 5},
        {TWindowEvent::Button, 6},   {TWindowEvent::Button, 7}, {TWindowEvent::Char, 0x1F600}};
    ASSERT_EQ(Events().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Events()[i].kind, expected[i].first) << i;
        EXPECT_EQ(Events()[i].code, expected[i].second) << i;
    }
    EXPECT_EQ(Events()[0].modifiers, TWindowEvent::kControl);
    EXPECT_EQ(Events()[0].point.x, 5);
    EXPECT_EQ(Events()[0].point.y, 6);
}

TEST_F(TWindowMessagesTest, WhileAMovieTakesInputClicksKeysAndTheWheelAreHeldBackMovesAreNot) {
    OC50::TWindowManager* manager = OC50::TPlatform::GetInstance()->GetWindowManager();
    ASSERT_NE(manager, nullptr);
    manager->SetMoviePlaying(true);
    Key('A', true, 0);
    qzwin::Event typed;
    typed.kind = qzwin::EventKind::Char;
    typed.codePoint = 'a';
    TWindowMessages::MsgProc(data, typed);
    Key('A', false, 0);
    Key(27, true, 0);
    for (int button : {qzwin::kButtonLeft, qzwin::kButtonRight, qzwin::kButtonMiddle, qzwin::kButtonX1}) {
        Mouse(qzwin::EventKind::ButtonDown, button, 1, 1);
        Mouse(qzwin::EventKind::ButtonUp, button, 1, 1);
    }
    Mouse(qzwin::EventKind::Wheel, 0, 1, 1, 0, 1);
    Mouse(qzwin::EventKind::Move, 0, 2, 3);
    // Of everything sent while the movie flag is set, only the pointer move gets through.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].kind, TWindowEvent::Move);

    manager->SetMoviePlaying(false);
    Mouse(qzwin::EventKind::ButtonDown, qzwin::kButtonLeft, 1, 1);
    Mouse(qzwin::EventKind::Wheel, 0, 1, 1, 0, 1);
    Key('A', true, 0);
    // The earlier move plus the three new inputs. A higher count would mean that input held back
    // during the movie was replayed afterwards.
    EXPECT_EQ(Events().size(), 4u);
}

TEST_F(TWindowMessagesTest, CloseAndActivationWaitInTheQueue) {
    qzwin::Event e;
    e.kind = qzwin::EventKind::Activate;
    e.active = false;
    TWindowMessages::MsgProc(data, e);
    TWindowMessages::MsgProc(data, e);  // no change: nothing more
    e.kind = qzwin::EventKind::Close;
    TWindowMessages::MsgProc(data, e);
    EXPECT_TRUE(Events().empty());
    // Three messages leave two entries, one deactivation and one close, because the repeated
    // deactivation changed nothing.
    ASSERT_EQ(data->GetEventQueue().size(), 2u);
    OC50::TEventQueue::DispatchEvents(data);
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[0].kind, TWindowEvent::Activate);
    EXPECT_EQ(Events()[0].code, 0);
    EXPECT_EQ(Events()[1].kind, TWindowEvent::Close);
    EXPECT_FALSE(data->IsActive());
}

// One input event answered with false is enough to request the quit, and the exit code stays 0.
TEST_F(TWindowMessagesTest, AFalseAnswerToAnInputEventEndsTheLoop) {
    Answer() = false;
    Key('Q', true, 0);
    EXPECT_TRUE(data->IsQuitRequested());
    EXPECT_EQ(data->GetExitCode(), 0);
}

// Adds a display with a window to the fixture. The display is built on data, so it is created
// after the base SetUp and released before the base TearDown.
class TWindowMessagesDisplayTest : public TWindowMessagesTest {
protected:
    void SetUp() override {
        TWindowMessagesTest::SetUp();
        display = std::make_unique<OC50::TDisplay>(data, "null");
    }
    void TearDown() override {
        display.reset();
        TWindowMessagesTest::TearDown();
    }

    // Only puts the key press in SDL's queue; nothing happens until PumpMessages runs. The event
    // carries the display window's id so that it is addressed to that window.
    void PushAltEnter() {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_KEYDOWN;
        e.key.windowID = display->GetWindow().Id();
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&e);
    }

    std::unique_ptr<OC50::TDisplay> display;
};

TEST_F(TWindowMessagesDisplayTest, AltEnterTogglesFullScreenAndQueuesTheNewState) {
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    // Handles whatever creating the window left pending, before the key under test is pushed.
    TWindowMessages::PumpMessages(data);
    ASSERT_FALSE(display->IsFullscreen());
    // A real window system may also move the focus around while the mode changes.
    const auto fullScreenEvents = [] {
        // Events() is not cleared between the two switches, so this returns the whole history: {1}
        // after the first and {1, 0} after the second.
        std::vector<int> codes;
        for (const TWindowEvent& e : Events()) {
            EXPECT_NE(e.kind, TWindowEvent::KeyDown);  // neither the key nor a character reaches the game
            EXPECT_NE(e.kind, TWindowEvent::Char);
            if (e.kind == TWindowEvent::FullScreen)
                codes.push_back(e.code);
        }
        return codes;
    };

    PushAltEnter();
    TWindowMessages::PumpMessages(data);
    EXPECT_TRUE(display->IsFullscreen());
    EXPECT_TRUE(fullScreenEvents().empty());  // it waits in the queue
    OC50::TEventQueue::DispatchEvents(data);
    EXPECT_EQ(fullScreenEvents(), (std::vector<int>{1}));

    PushAltEnter();
    TWindowMessages::PumpMessages(data);
    EXPECT_FALSE(display->IsFullscreen());
    OC50::TEventQueue::DispatchEvents(data);
    EXPECT_EQ(fullScreenEvents(), (std::vector<int>{1, 0}));
    // Leaving full screen must also give the window its former client size back.
    uint32_t w = 0, h = 0;
    display->GetWindow().GetClientSize(w, h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
}

TEST_F(TWindowMessagesDisplayTest, AltEnterDoesNothingWhenEmbeddedWithoutAPortalHost) {
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    TWindowMessages::PumpMessages(data);
    data->SetEmbedded(true);
    PushAltEnter();
    TWindowMessages::PumpMessages(data);
    EXPECT_FALSE(display->IsFullscreen());
    EXPECT_TRUE(data->GetEventQueue().empty());
}

TEST_F(TWindowMessagesDisplayTest, PointerPositionsAreGameCoordinatesInALetterbox) {
    // A game much wider than the desktop gets bars above and below.
    ASSERT_TRUE(display->ApplyDisplayMode(640, 240, true, true, 0));
    const uint32_t backH = data->m_backBufferHeight;
    ASSERT_EQ(data->m_backBufferWidth, 640u);
    // Guards the unsigned subtraction below, which would wrap if the back buffer were not taller
    // than the game.
    ASSERT_GT(backH, 240u);
    // The spare height is split evenly between the two bars: a back buffer 480 high would give
    // (480 - 240) / 2 = 120.
    const int offsetY = static_cast<int>(backH - 240) / 2;
    EXPECT_EQ(display->GetLetterboxOffset().x, 0);
    EXPECT_EQ(display->GetLetterboxOffset().y, offsetY);
    uint32_t windowW = 0, windowH = 0;
    display->GetWindow().GetClientSize(windowW, windowH);
    TWindowMessages::PumpMessages(data);
    // Drops events from the mode change, so that only the two motions pushed below are counted.
    Events().clear();

    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = display->GetWindow().Id();
    e.motion.x = static_cast<int>(windowW / 2);  // the middle of the window
    e.motion.y = static_cast<int>(windowH / 2);
    SDL_PushEvent(&e);
    // SDL_PushEvent copies the event, so the same struct can be changed and pushed again.
    e.motion.x = 0;  // the top bar
    e.motion.y = 0;
    SDL_PushEvent(&e);
    TWindowMessages::PumpMessages(data);
    std::vector<OC50::TPoint> moves;
    for (const TWindowEvent& ev : Events())
        if (ev.kind == TWindowEvent::Move)
            moves.push_back(ev.point);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].x, 320);
    // The window position is scaled to the back buffer first, then the bar is subtracted. With a
    // back buffer 480 high, the middle is 240 - 120 = 120, half of the game's height.
    EXPECT_EQ(moves[0].y, static_cast<int>(backH / 2) - offsetY);
    EXPECT_EQ(moves[1].x, 0);
    // Positions over the top bar come out negative instead of being clamped to the game's edge.
    EXPECT_EQ(moves[1].y, -offsetY);
}

// A move sets m_hoverTracking and the next leave clears it, so a leave without a move before it,
// or a second one in a row, produces nothing.
TEST_F(TWindowMessagesDisplayTest, LeaveIsPassedOnOnlyAfterAMove) {
    ASSERT_TRUE(display->ApplyDisplayMode(640, 480, false, false, 0));
    Mouse(qzwin::EventKind::Leave, 0, 0, 0);
    EXPECT_TRUE(Events().empty());
    Mouse(qzwin::EventKind::Move, 0, 3, 4, qzwin::kModShift);
    EXPECT_TRUE(data->m_hoverTracking);
    Mouse(qzwin::EventKind::Leave, 0, 0, 0, qzwin::kModShift);
    Mouse(qzwin::EventKind::Leave, 0, 0, 0);
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[0].modifiers, TWindowEvent::kShift);
    EXPECT_EQ(Events()[1].kind, TWindowEvent::Leave);
    // The leave was sent with Shift held, but the event passed on carries no modifiers.
    EXPECT_EQ(Events()[1].modifiers, 0u);
    EXPECT_FALSE(data->m_hoverTracking);
}

} // namespace
