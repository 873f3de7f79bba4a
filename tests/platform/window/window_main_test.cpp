/*
 * Checks how MainWindow turns SDL events into the program's own Event records. The tests push
 * hand-made SDL events into SDL's queue, call Poll and compare the batch of records that comes
 * out. One input may give no record, one or several, and some records depend on state kept between
 * polls, such as the last reported focus or a pending hover request. Only the hover test replaces
 * the monotonic clock, so that it can step time by hand.
 */
#include "platform/window/window_main.h"

#include "platform/os/os_clock.h"
#include "platform/window/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qzwin::Event;
using qzwin::EventKind;

// Gives a test its own 640 x 480 window and helpers that queue events for it. The helpers carry
// the window's id and clear the whole SDL_Event union first, so unset fields are zero and not
// leftovers from the stack.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(window.Create("test", 640, 480, false, &error)) << error;
        Poll();  // whatever the window's creation produced
    }
    // The clock source is reset because the hover test installs one that refers to a local
    // variable, which is gone by the time the test has returned.
    void TearDown() override {
        window.Destroy();
        qzos::SetMonotonicSource({});
    }

    // Starts with an empty vector, so the result holds the records of this poll alone.
    std::vector<Event> Poll() {
        std::vector<Event> events;
        window.PollEvents(events);
        return events;
    }

    void PushKey(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.key.windowID = window.Id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        // SDL copies the event into its queue, so the local may go out of scope before the poll.
        SDL_PushEvent(&e);
    }

    void PushWindowEvent(Uint8 what) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window.Id();
        e.window.event = what;
        SDL_PushEvent(&e);
    }

    void PushMotion(int x, int y) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window.Id();
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }

    // The position is in window pixels, before any scaling to the back buffer.
    void PushButton(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.button.windowID = window.Id();
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }

    qzwin::MainWindow window;
};

// Five key events make eight records: one each for A down and A up, and two each for Return,
// keypad Enter and Escape, where a Char follows the KeyDown.
TEST_F(MainWindowTest, KeysBecomeVirtualKeysAndTheFourCommandKeysAlsoType) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A, KMOD_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_LCTRL);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE, true);
    const std::vector<Event> events = Poll();
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[0].virtualKey, 'A');
    EXPECT_EQ(events[0].modifiers, 0u);
    EXPECT_EQ(events[1].kind, EventKind::KeyUp);
    EXPECT_EQ(events[1].modifiers, qzwin::kModShift);
    EXPECT_EQ(events[2].kind, EventKind::KeyDown);
    EXPECT_EQ(events[2].virtualKey, 13);
    EXPECT_EQ(events[3].kind, EventKind::Char);
    EXPECT_EQ(events[3].codePoint, 13u);
    EXPECT_EQ(events[4].virtualKey, 13);
    EXPECT_EQ(events[4].modifiers, qzwin::kModControl | qzwin::kModExtended);
    EXPECT_EQ(events[5].kind, EventKind::Char);
    // The character keeps Ctrl but drops the extended flag that its key record carries.
    EXPECT_EQ(events[5].modifiers, qzwin::kModControl);
    EXPECT_TRUE(events[6].repeat);  // held Escape repeats, and types again
    EXPECT_EQ(events[7].kind, EventKind::Char);
    EXPECT_EQ(events[7].codePoint, 27u);
}

// Play and keypad Equals have no virtual key, so neither the press nor the release leaves a
// record.
TEST_F(MainWindowTest, KeysWithoutAVirtualKeyAndAltCommandsMakeNoExtraRecords) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY);
    PushKey(SDL_KEYUP, SDL_SCANCODE_KP_EQUALS);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
    const std::vector<Event> events = Poll();
    ASSERT_EQ(events.size(), 1u);  // Alt+Enter: the key, but no character
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[0].virtualKey, 13);
    EXPECT_EQ(events[0].modifiers, qzwin::kModAlt);
}

TEST_F(MainWindowTest, TextInputGivesOneCharacterPerCodePointAndSkipsBadBytes) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window.Id();
    // Three characters survive: "a", the three bytes E2 82 AC as 0x20AC, and the four bytes F0 9F
    // 98 80 as 0x1F600. FF can't start a character, 01 is a control character, and C3 lacks its
    // second byte at the end of the text.
    std::strcpy(e.text.text, "a\xE2\x82\xAC\xFF\x01\xF0\x9F\x98\x80\xC3");
    SDL_PushEvent(&e);
    const std::vector<Event> events = Poll();
    std::vector<uint32_t> points;
    for (const Event& ev : events) {
        EXPECT_EQ(ev.kind, EventKind::Char);
        points.push_back(ev.codePoint);
    }
    EXPECT_EQ(points, (std::vector<uint32_t>{'a', 0x20AC, 0x1F600}));
}

TEST_F(MainWindowTest, DecodingRefusesOverlongFormsAndSurrogates) {
    std::vector<uint32_t> points;
    // C0 AF is a two-byte spelling of "/", which fits in one byte, and ED A0 80 would be the
    // surrogate 0xD800. Both are skipped whole, and decoding goes on with the "x" behind them.
    qzwin::DecodeUtf8("\xC0\xAF" "\xED\xA0\x80" "x", points);
    EXPECT_EQ(points, (std::vector<uint32_t>{'x'}));
}

// A batch is judged by its last focus event, compared with the state last reported. Lost, gained,
// lost gives one record; gained, lost then ends on the state already reported and gives none.
TEST_F(MainWindowTest, FocusFlappingReportsOnlyWhereABatchEnds) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<Event> events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Activate);
    EXPECT_FALSE(events[0].active);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(Poll().empty());  // back where it was

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // again: no change
    EXPECT_TRUE(Poll().empty());

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].active);
}

// SDL can send both a window close and a quit for one user action, so the two in a batch must
// merge into one record.
TEST_F(MainWindowTest, ACloseRequestIsReportedOnce) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit;
    std::memset(&quit, 0, sizeof quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    const std::vector<Event> events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Close);
}

TEST_F(MainWindowTest, PointerPositionsAreInBackBufferPixels) {
    // The back buffer is twice the window in both directions, so 100, 50 becomes 200, 100 and the
    // last pixel 639, 479 becomes 1278, 958.
    window.SetBackBufferSize(1280, 960);
    PushMotion(100, 50);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 320, 240);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 639, 479);
    const std::vector<Event> events = Poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, EventKind::Move);
    EXPECT_EQ(events[0].x, 200);
    EXPECT_EQ(events[0].y, 100);
    EXPECT_EQ(events[1].kind, EventKind::ButtonDown);
    EXPECT_EQ(events[1].button, qzwin::kButtonRight);
    EXPECT_EQ(events[1].x, 640);
    EXPECT_EQ(events[2].kind, EventKind::ButtonUp);
    EXPECT_EQ(events[2].x, 1278);
    EXPECT_EQ(events[2].y, 958);
}

TEST_F(MainWindowTest, HoverComesOnceAfterThePointerRests) {
    uint64_t now = 1000;
    // The lambda holds a reference, so adding to now moves the window's clock.
    qzos::SetMonotonicSource([&now] { return now; });
    PushMotion(10, 10);
    Poll();
    ASSERT_TRUE(window.RequestHover());

    // One millisecond short of the rest time, so nothing may come yet.
    now += qzwin::MainWindow::kHoverMs - 1;
    EXPECT_TRUE(Poll().empty());
    PushMotion(11, 12);  // within the slack: still resting
    now += 1;
    std::vector<Event> events = Poll();
    // The small move is still reported as a Move, and the Hover after it carries the resting
    // place, x = 10, not the newest position 11.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, EventKind::Hover);
    EXPECT_EQ(events[1].x, 10);
    now += 10 * qzwin::MainWindow::kHoverMs;
    EXPECT_TRUE(Poll().empty());  // one record per request

    window.RequestHover();
    PushMotion(40, 40);  // moved away: the rest starts again
    now += qzwin::MainWindow::kHoverMs - 1;
    // The single record is the Move to 40, 40.
    EXPECT_EQ(Poll().size(), 1u);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    // Enough time for a hover to fall due, so its absence shows that leaving the window cancels
    // the request.
    now += qzwin::MainWindow::kHoverMs;
    events = Poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Leave);  // and no hover once outside
}

}  // namespace
