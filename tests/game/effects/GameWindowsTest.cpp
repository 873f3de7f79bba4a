// The game's dialog windows in the running game, in dialogs pushed over the main menu the way
// the dialog scripts push them, driven by input through the platform's window messages: the name
// field with its initial text, enable window and typing sounds, the rollover hint, the effect
// window (its timer, focus and centre, and its sparkle on OpenGL) and the cursor window.
#include "core/foundation/TColor32.h"
#include "core/foundation/TRandom.h"
#include "core/particles/TLuaParticleSystem.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/shell/TPlatformServices.h"
#include "core/windows/TModalWindow.h"
#include "core/windows/TScreen.h"
#include "core/windows/TText.h"
#include "core/windows/TWindowManager.h"
#include "game/GameRun.h"
#include "game/core/screens/TCustomCursor.h"
#include "game/core/runtime/TGlobals.h"
#include "game/core/player/TPlayerSettings.h"
#include "game/effects/windows/TCustomTextEdit.h"
#include "game/effects/sprites/TFxSprite.h"
#include "game/effects/sprites/TFxSpriteAnimTask.h"
#include "game/effects/windows/TFxWindow.h"
#include "game/effects/windows/TRolloverWindow.h"
#include "platform/gpu/golden_image.h"
#include "platform/os/os_clock.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_main.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gamewindowstest {

using namespace qzgametest;
using OC50::TString;

// The time in milliseconds that the platform's monotonic clock returns once UseTestClock has
// installed it. It is atomic, so a read from another thread than the one that advances it is well
// defined.
std::atomic<uint64_t> gWindowsNow{0};

// Can be null when there is no window manager, which RootChild checks for. The other users run
// inside steps or callbacks while the game is up.
OC50::TWindowManager* Manager() { return OC50::TWindowManager::Instance(); }

OC50::TWindow* Child(const char* name) { return TopModalChild(name); }

// Searches from the root window, so it also finds the main menu while a dialog lies on top of it.
// Null when there is no manager yet or no such window, which lets steps use it as a test for "is
// it there".
OC50::TWindow* RootChild(const char* name) {
    return Manager() ? Manager()->GetRootWindow()->FindChild(name, -1) : nullptr;
}

// Every dialog opened through here gets the name 'wintest'. CloseDialog closes by that name, and
// the rollover test names it as a target, so the three places have to change together. Both
// helpers only add to the probe; nothing opens before Run.
void OpenDialog(Probe& probe, const std::string& items, const std::string& after = std::string()) {
    AddDialogOverMenu(probe, "wintest", items, after);
}

void CloseDialog(Probe& probe) { AddCloseDialog(probe, "wintest"); }

// The top left corner plus half the size, in screen coordinates: a left edge of 100 and a width of
// 300 give 250. A window that is not found gives -1,-1, a point on no window.
OC50::TPoint CentreOf(const char* name) {
    OC50::TWindow* window = Child(name);
    if (!window)
        return OC50::TPoint(-1, -1);
    const OC50::TRect area = window->GetGlobalRect();
    return OC50::TPoint(area.left + area.GetWidth() / 2, area.top + area.GetHeight() / 2);
}

// The position is looked up when the click is sent, so it has to be called from within a step,
// when the dialog exists. For a missing window the click goes to -1,-1 and the failure shows in
// the texts recorded afterwards.
void ClickOn(const char* name) {
    const OC50::TPoint point = CentreOf(name);
    SendClick(point.x, point.y);
}

// Sends one character message for each code point, so a character beyond 16 bits still goes as a
// single one. Editing keys do not come this way: the tests send Delete and the arrow with SendKey,
// and backspace as character 8.
void Type(const std::u32string& text) {
    for (const char32_t c : text)
        SendChar(static_cast<uint32_t>(c));
}

std::string TextOf(const char* name) {
    auto* text = dynamic_cast<OC50::TText*>(Child(name));
    return text ? Str(text->GetText()) : "<none>";
}

// Shown and enabled, neither, or one of the two.
std::string Enabling(const char* name) {
    OC50::TWindow* window = Child(name);
    if (!window)
        return "<none>";
    // Only the two bits of interest are kept, so other flags cannot disturb the comparison. 'half'
    // does not tell which one is missing; in these tests it comes from a script hiding a window,
    // which leaves the enabled bit set.
    const uint32_t bits = window->GetFlags() & (OC50::TWindow::kVisible | OC50::TWindow::kEnabled);
    return bits == (OC50::TWindow::kVisible | OC50::TWindow::kEnabled) ? "on" : bits == 0 ? "off" : "half";
}

// Each test queues steps on a Probe, lets Run carry them out in the running game, and compares the
// strings the steps recorded once Run is over. The steps capture the test's locals by reference,
// so those locals have to be declared in the scope that calls Run.
class GameWindowsTest : public GameRun {
protected:
    void TearDown() override {
        // The observer, the clipboard, the clock and the random key are shared by the whole
        // process and would carry over into the next test. Observer and clipboard also refer to
        // locals of the test body, which are already gone when this runs, so they are taken out
        // before the base class tears down.
        TCustomTextEdit::SetTypingObserver({});
        // Without the flag, a test that never touched the clipboard would put the empty
        // m_oldClipboard in place of the platform's function.
        if (m_clipboardSet)
            OC50::PlatformServices().getClipboardText = m_oldClipboard;
        qzos::SetMonotonicSource({});
        OC50::TLuaParticleSystem::SetFixedRandomKey(nullptr, 0);
        GameRun::TearDown();
    }

    // The clipboard reads the test's text from now on.
    void UseClipboard(const std::string* text) {
        // Only the first call saves the old function; a second one would otherwise save the test's
        // own lambda and TearDown would restore that.
        if (!m_clipboardSet)
            m_oldClipboard = OC50::PlatformServices().getClipboardText;
        m_clipboardSet = true;
        // Keeps the pointer, not the text, so a step can change the string just before it sends
        // the paste key. The string has to live until TearDown.
        OC50::PlatformServices().getClipboardText = [text](TString* out) {
            *out = TString(text->c_str());
            return true;
        };
    }

    // The game's time moves 16 ms after each frame's update from here on.
    static void UseTestClock() {
        // Starts from the current time, so the clock does not jump when the source is swapped.
        // From then on time stands still unless a step adds to gWindowsNow.
        gWindowsNow = qzos::MonotonicMs();
        qzos::SetMonotonicSource([] { return gWindowsNow.load(); });
    }
    // Each queued step adds 16 ms, so 60 of them make 960 ms of game time. It has no effect on the
    // game unless UseTestClock is queued before it, since the counter is not read until then.
    static void Frames(Probe& probe, int count) {
        for (int i = 0; i < count; ++i)
            AddStep(probe, [] { gWindowsNow += 16; });
    }

private:
    // The platform's clipboard function while the test's own is in place; valid only when
    // m_clipboardSet is true.
    std::function<bool(TString*)> m_oldClipboard;
    bool m_clipboardSet = false;
};

// The field starts with a prompt that is cleared by the first click or edit, takes at most six
// characters, and switches the window 'ok' on and off with its text.
const char* const kNameDialog =
    "TextEdit{ name='field', x=100, y=100, w=300, h=40, label='Your name', clearinitial=true, "
    "enablewindow='ok', length=6 }, "
    "Window{ name='ok', x=100, y=200, w=200, h=56 }";

TEST_F(GameWindowsTest, TheEnableWindowFollowsTheNameAfterEveryKindOfEdit) {
    struct Row {
        const char* edit;
        std::function<void()> act;
    };
    // Declared outside the rows because two of them change it while UseClipboard's lambda holds
    // its address.
    std::string clipboard;
    // The rows build on each other: each edit starts from the text the row before left. After 'bc'
    // the caret is at the end, so left and Delete take the c and leave 'b'; the same again leaves
    // nothing. The two rows after that edit an empty field and must not switch 'ok' on.
    const std::vector<Row> rows = {
        {"opened", [] {}},
        {"first click", [] { ClickOn("field"); }},
        {"type a", [] { Type(U"a"); }},
        {"backspace", [] { SendChar(8); }},
        {"type bc", [] { Type(U"bc"); }},
        {"left, delete", [] { SendKey(37); SendKey(qzwin::kVkDelete); }},
        {"left, delete the last", [] { SendKey(37); SendKey(qzwin::kVkDelete); }},
        {"delete on empty", [] { SendKey(qzwin::kVkDelete); }},
        {"backspace on empty", [] { SendChar(8); }},
        {"glyph-less character", [] { Type(U"\U000F0001"); }},
        {"paste xy", [&clipboard] { clipboard = "xy"; SendKey('V', qzwin::kModControl); }},
        {"paste nothing usable", [&clipboard] { clipboard = "\t\t"; SendKey('V', qzwin::kModControl); }},
        {"type past the length", [] { Type(U"abcdefgh"); }},
    };
    Probe probe;
    // 'ok' is hidden by the script before any edit, so the first row shows that the prompt alone
    // does not count as a name: a field that took it for one would have switched 'ok' on.
    OpenDialog(probe, kNameDialog, "SetWindowVisible('ok', false) SetFocus('field')");
    // After start-up, which installs the platform's own clipboard.
    AddStep(probe, [&] { UseClipboard(&clipboard); });
    std::vector<std::string> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The edit, a wait and the reading are separate steps, so the game has time to handle the
        // messages before the text and flags are read.
        AddStep(probe, [&rows, i] { rows[i].act(); });
        AddWait(probe, 2);
        AddStep(probe, [&seen, &rows, i] {
            seen.push_back(std::string(rows[i].edit) + ": '" + TextOf("field") + "' ok " + Enabling("ok"));
        });
    }
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    // The opening 'half' is the script's work, hidden but still enabled; from the first edit on,
    // the field sets both flags together. Pasting two tabs over 'xy' is expected to leave an empty
    // text, so the paste replaces what was there even when nothing of it can be used. Of the eight
    // letters typed last, six stay.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "opened: 'Your name' ok half",
                        "first click: '' ok off",
                        "type a: 'a' ok on",
                        "backspace: '' ok off",
                        "type bc: 'bc' ok on",
                        "left, delete: 'b' ok on",
                        "left, delete the last: '' ok off",
                        "delete on empty: '' ok off",
                        "backspace on empty: '' ok off",
                        "glyph-less character: '' ok off",
                        "paste xy: 'xy' ok on",
                        "paste nothing usable: '' ok off",
                        "type past the length: 'abcdef' ok on",
                    }));
}

TEST_F(GameWindowsTest, AnInitialTextGoesOnTheFirstClickOrEditOnlyWhereTheFieldSaysSo) {
    Probe probe;
    OpenDialog(probe,
               "TextEdit{ name='keep_type', x=100, y=100, w=300, h=40, label='Hello', length=20 }, "
               "TextEdit{ name='clear_type', x=100, y=150, w=300, h=40, label='Hello', length=20, clearinitial=true }, "
               "TextEdit{ name='keep_click', x=100, y=200, w=300, h=40, label='Hello', length=20 }, "
               "TextEdit{ name='clear_click', x=100, y=250, w=300, h=40, label='Hello', length=20, clearinitial=true }, "
               "TextEdit{ name='clear_twice', x=100, y=300, w=300, h=40, label='Hello', length=20, clearinitial=true }");
    // Covers typing without a click first: focus comes from the script, so the edit itself has to
    // decide whether the prompt goes. The captured name points to a string literal and stays valid
    // after the loop.
    for (const char* name : {"keep_type", "clear_type"})
        AddStep(probe, [name] {
            LuaDo(std::string("SetFocus('") + name + "')");
            Type(U"x");
        });
    AddStep(probe, [] { ClickOn("keep_click"); });
    AddStep(probe, [] { ClickOn("clear_click"); });
    // The first click clears; the text typed after it stays through the next click.
    AddStep(probe, [] { ClickOn("clear_twice"); });
    AddStep(probe, [] { Type(U"yz"); });
    AddStep(probe, [] { ClickOn("clear_twice"); });
    AddWait(probe, 2);
    std::vector<std::string> seen;
    AddStep(probe, [&seen] {
        for (const char* name : {"keep_type", "clear_type", "keep_click", "clear_click", "clear_twice"})
            seen.push_back(std::string(name) + " '" + TextOf(name) + "'");
    });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    // With the same input, 'Hello' becomes 'Hellox' where the text is kept and 'x' where it is
    // cleared. 'yz' surviving the second click shows that the clearing happens once, not on each
    // click.
    EXPECT_EQ(seen, (std::vector<std::string>{"keep_type 'Hellox'", "clear_type 'x'", "keep_click 'Hello'",
                                              "clear_click ''", "clear_twice 'yz'"}));
}

// A field named as its own enable window, or one naming the window that holds it, stays usable
// on an empty text.
TEST_F(GameWindowsTest, AFieldNeverHidesItselfOrItsHolderAsItsEnableWindow) {
    Probe probe;
    OpenDialog(probe,
               "TextEdit{ name='self', x=100, y=100, w=300, h=40, enablewindow='self' }, "
               "Window{ name='holder', x=100, y=200, w=400, h=100, "
               "TextEdit{ name='inner', x=0, y=0, w=300, h=40, enablewindow='holder' } }");
    std::vector<std::string> seen;
    for (const char* name : {"self", "inner"}) {
        // Typing a letter and deleting it makes the text empty through an edit, which is the
        // moment a field switches its enable window off. A field that hid itself there could not
        // be typed into again.
        AddStep(probe, [name] {
            LuaDo(std::string("SetFocus('") + name + "')");
            Type(U"a");
            SendChar(8);
        });
        AddWait(probe, 2);
        AddStep(probe, [&seen, name] {
            // For 'inner' the window at risk is its holder, so that one's flags are recorded;
            // 'self' is its own enable window.
            const char* shown = std::string(name) == "inner" ? "holder" : name;
            seen.push_back(std::string(name) + " '" + TextOf(name) + "' " + shown + " " + Enabling(shown));
        });
    }
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{"self '' self on", "inner '' holder on"}));
}

// What the field's own generator (engine's default seed, never reseeded) picks for n characters.
std::vector<std::string> TypingSounds(int count) {
    // A fresh generator for each call, as each field has its own. The format comes from
    // TCustomTextEdit, but the bounds 1 and 4 are repeated here and have to follow the field's.
    OC50::TRandom random;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Str(TString::Format(TCustomTextEdit::kTypingSound, random.Range(1, 4))));
    return names;
}

TEST_F(GameWindowsTest, EachFieldPlaysItsOwnSequenceOfTypingSounds) {
    std::vector<std::string> heard;
    // Set before Run, so that the very first letter is heard. The list is captured by reference
    // and keeps collecting until TearDown removes the observer.
    TCustomTextEdit::SetTypingObserver([&heard](const TString& name) { heard.push_back(Str(name)); });
    Probe probe;
    OpenDialog(probe,
               "TextEdit{ name='first', x=100, y=100, w=300, h=40 }, "
               "TextEdit{ name='second', x=100, y=150, w=300, h=40 }",
               "SetFocus('first')");
    AddStep(probe, [] { Type(U"abcd"); });
    AddWait(probe, 2);
    std::vector<std::string> first;
    AddStep(probe, [&] {
        // Moves the first field's sounds away and leaves heard empty. This has to come before the
        // typing, or sounds of the second field could end up in the first list.
        first.swap(heard);
        LuaDo("SetFocus('second')");
        Type(U"abcd");
    });
    AddWait(probe, 2);
    std::string texts;
    AddStep(probe, [&] { texts = TextOf("first") + " " + TextOf("second"); });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(texts, "abcd abcd");
    // Both lists are held against the first four picks. If the fields shared one generator, the
    // second would get picks five to eight instead.
    EXPECT_EQ(first, TypingSounds(4));
    EXPECT_EQ(heard, TypingSounds(4)) << "the second field starts its own generator";
}

TEST_F(GameWindowsTest, AMissingTypingSoundIsNotPlayedAndTheTypingGoesOn) {
    namespace fs = std::filesystem;
    const std::vector<std::string> all = TypingSounds(8);
    // The first sound the field picks is the one missing.
    const std::string missing = all[0].substr(0, all[0].find('?'));
    // The audio folder is rebuilt out of links to the staged one. 'sfx' has to be a real folder,
    // because a link to the staged folder would bring the missing file back.
    const fs::path assets = UseOwnAssets({{"audio", std::nullopt}});
    fs::create_directories(assets / "audio" / "sfx");
    const fs::path staged = fs::path(QZ_STAGE_DIR) / "assets" / "audio";
    for (const fs::directory_entry& entry : fs::directory_iterator(staged))
        if (entry.path().filename() != "sfx")
            fs::create_symlink(entry.path(), assets / "audio" / entry.path().filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(staged / "sfx"))
        if ("audio/sfx/" + entry.path().filename().string() != missing)
            fs::create_symlink(entry.path(), assets / "audio" / "sfx" / entry.path().filename());

    std::vector<std::string> heard;
    TCustomTextEdit::SetTypingObserver([&heard](const TString& name) { heard.push_back(Str(name)); });
    Probe probe;
    OpenDialog(probe, "TextEdit{ name='field', x=100, y=100, w=300, h=40 }", "SetFocus('field')");
    AddStep(probe, [] { Type(U"abcdefgh"); });
    AddWait(probe, 2);
    std::string text;
    AddStep(probe, [&] { text = TextOf("field"); });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(text, "abcdefgh");
    std::vector<std::string> expected;
    // rfind at position 0 tests for a prefix. Every pick of the missing file is dropped, not just
    // the first, while the others keep their order: the field still draws a number for a sound it
    // cannot play.
    for (const std::string& name : all)
        if (name.rfind(missing, 0) != 0)
            expected.push_back(name);
    EXPECT_EQ(heard, expected);
}

TEST_F(GameWindowsTest, TheRolloverShowsItsTargetWhileThePointerIsOverIt) {
    Probe probe;
    OpenDialog(probe,
               "RolloverWindow{ name='hot', x=100, y=300, w=100, h=50, activate='hint', text='Press OK' }, "
               "Text{ name='hint', x=300, y=300, w=300, h=40 }",
               "SetWindowVisible('hint', false)");
    struct Row {
        const char* move;
        std::function<void()> act;
    };
    // The rollover covers x 100 to 199 and y 300 to 349, so 110,310 and 190,340 are both inside,
    // and 600,600 is outside. The last row leaves the screen from inside, where no further move
    // message tells the window that the pointer is gone.
    const std::vector<Row> rows = {
        {"outside", [] { SendMouseMove(600, 600); }},
        {"entering", [] { SendMouseMove(110, 310); }},
        {"within", [] { SendMouseMove(190, 340); }},
        {"leaving", [] { SendMouseMove(600, 600); }},
        {"outside again", [] { SendMouseMove(610, 600); }},
        {"back in", [] { SendMouseMove(150, 320); }},
        {"off the screen", [] { SendMouseLeave(); }},
    };
    std::vector<std::string> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        AddStep(probe, [&rows, i] { rows[i].act(); });
        AddWait(probe, 2);
        AddStep(probe, [&seen, &rows, i] {
            auto* hot = dynamic_cast<TRolloverWindow*>(Child("hot"));
            OC50::TWindow* hint = Child("hint");
            // Recorded as text instead of dereferenced, so a missing window fails the comparison
            // at the end and does not bring down the whole run.
            if (!hot || !hint) {
                seen.push_back("missing windows");
                return;
            }
            seen.push_back(std::string(rows[i].move) + ": hint " +
                           ((hint->GetFlags() & OC50::TWindow::kVisible) ? "shown" : "hidden") + " '" +
                           TextOf("hint") + "'" +
                           (Manager()->GetTopModal()->IsTracked(hot) ? ", tracked" : ""));
        });
    }
    // Closed while the pointer is over it.
    AddStep(probe, [] { SendMouseMove(150, 320); });
    AddWait(probe, 2);
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    // The hint's text is empty until the first entry and stays 'Press OK' after it is hidden, so
    // the rollover writes the text on entering and only changes visibility on leaving.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "outside: hint hidden ''",
                        "entering: hint shown 'Press OK', tracked",
                        "within: hint shown 'Press OK', tracked",
                        "leaving: hint hidden 'Press OK'",
                        "outside again: hint hidden 'Press OK'",
                        "back in: hint shown 'Press OK', tracked",
                        "off the screen: hint hidden 'Press OK'",
                    }));
}

TEST_F(GameWindowsTest, ARolloverNamingItselfItsDialogItsHolderOrNothingLeavesEveryWindowShown) {
    Probe probe;
    OpenDialog(probe,
               "RolloverWindow{ name='self', x=100, y=100, w=100, h=50, activate='self' }, "
               "RolloverWindow{ name='dialog', x=100, y=200, w=100, h=50, activate='wintest' }, "
               "RolloverWindow{ name='none', x=100, y=300, w=100, h=50 }, "
               "RolloverWindow{ name='missing', x=100, y=400, w=100, h=50, activate='nothing_here', text='x' }, "
               "Window{ name='holder', x=300, y=100, w=200, h=100, "
               "RolloverWindow{ name='inner', x=10, y=10, w=100, h=50, activate='holder' } }");
    std::vector<std::string> seen;
    for (const char* name : {"self", "dialog", "none", "missing", "inner"}) {
        // Enters the rollover and then moves to 900,700, clear of all the windows here. Leaving is
        // the critical half, since that is when a rollover hides its target.
        AddStep(probe, [name] {
            const OC50::TPoint point = CentreOf(name);
            SendMouseMove(point.x, point.y);
        });
        AddWait(probe, 2);
        AddStep(probe, [] { SendMouseMove(900, 700); });
        AddWait(probe, 2);
        AddStep(probe, [&seen, name] {
            OC50::TModalWindow* top = Manager()->GetTopModal();
            // The name is checked as well as the flag, because with the dialog gone the top modal
            // would be another window that may well be visible.
            const bool dialogShown = top && Str(top->GetName()) == "wintest" && (top->GetFlags() & OC50::TWindow::kVisible);
            // For 'inner' the word 'itself' in the record stands for its holder, the window it
            // names as its target.
            OC50::TWindow* self = Child(std::string(name) == "inner" ? "holder" : name);
            seen.push_back(std::string(name) + (dialogShown ? " dialog shown" : " dialog hidden") +
                           (self && (self->GetFlags() & OC50::TWindow::kVisible) ? ", itself shown" : ", itself hidden"));
        });
    }
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "self dialog shown, itself shown",
                        "dialog dialog shown, itself shown",
                        "none dialog shown, itself shown",
                        "missing dialog shown, itself shown",
                        "inner dialog shown, itself shown",
                    }));
}

TEST_F(GameWindowsTest, TheEffectWindowKeepsTheGameTimersGoingAndCentresItsEffect) {
    Probe probe;
    std::vector<std::string> seen;
    // The UI timer's last frame time: only an update of the game's timers changes it.
    auto uiDelta = [] { return std::to_string(int(TGlobals::GetInstance()->GetUITimer().GetDelta() * 1000.0f + 0.5f)); };
    // Without an effect window nothing steps the game's timers while a dialog covers the menu: the
    // UI timer keeps the frame time of the menu's own last step (frames of 50 ms before the
    // dialog).
    probe.steps.push_back([] { return RootChild("mainmenu") != nullptr; });
    AddStep(probe, [] { UseTestClock(); });
    // Three menu frames of 50 ms leave a UI frame time that differs from the 16 ms used later, so
    // the recorded number tells which step last updated the timer.
    for (int i = 0; i < 3; ++i)
        AddStep(probe, [] { gWindowsNow += 50; });
    OpenDialog(probe, "Window{ name='plain', x=0, y=0, w=10, h=10 }");
    Frames(probe, 10);
    // uiDelta turns seconds into whole milliseconds, adding a half so that 0.016 s reads 16 even
    // if the float falls just below it.
    AddStep(probe, [&] { seen.push_back("plain dialog: UI frame " + uiDelta() + " ms"); });
    CloseDialog(probe);
    OpenDialog(probe, "FxWindow{ name='fx', x=40, y=30, w=200, h=120, effect='sparkle' }");
    Frames(probe, 10);
    AddStep(probe, [&] {
        seen.push_back("effect dialog: UI frame " + uiDelta() + " ms");
        auto* fx = dynamic_cast<TFxWindow*>(Child("fx"));
        if (!fx || !fx->GetEffect()) {
            seen.push_back("no effect window");
            return;
        }
        // The third row of the matrix holds the position, relative to the window: half of 200 by
        // 120 is 100,60, and the window's own place at 40,30 does not enter into it.
        const auto& spec = fx->GetEffect()->GetDrawSpec();
        seen.push_back("fx: '" + Str(fx->GetEffect()->GetLoadedEffect()) + "' at " +
                       std::to_string(int(spec.matrix[2].x)) + "," + std::to_string(int(spec.matrix[2].y)) +
                       " layer " + std::to_string(fx->GetEffect()->GetLayer()) + ", timer " +
                       (fx->GetWindowAnim() ? "set" : "none"));
        // Peek can give null, and then the record says 'another' and the comparison fails.
        TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek();
        seen.push_back(std::string("task clock ") +
                       (task && task->GetClock() == TGlobals::GetInstance()->GetUITimer().GetClock() ? "the UI timer's"
                                                                                                    : "another"));
    });
    CloseDialog(probe);
    OpenDialog(probe,
               "FxWindow{ name='empty', x=0, y=0, w=10, h=10 }, "
               "FxWindow{ name='outside', x=0, y=0, w=10, h=10, effect='../x' }, "
               "FxWindow{ name='missing', x=0, y=0, w=10, h=10, effect='no_such_effect' }");
    Frames(probe, 3);
    AddStep(probe, [&] {
        // The last one made is the dialog's default focus.
        OC50::TWindow* focus = Manager()->GetTopModal()->GetDefaultFocus();
        seen.push_back("default focus " + (focus ? Str(focus->GetName()) : std::string("none")));
        for (const char* name : {"empty", "outside", "missing"}) {
            auto* window = dynamic_cast<TFxWindow*>(Child(name));
            seen.push_back(std::string(name) + ": '" +
                           (window && window->GetEffect() ? Str(window->GetEffect()->GetLoadedEffect()) : "<none>") + "'");
        }
    });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "plain dialog: UI frame 50 ms",
                        "effect dialog: UI frame 16 ms",
                        "fx: 'sparkle' at 100,60 layer 1, timer set",
                        "task clock the UI timer's",
                        "default focus missing",
                        "empty: ''",
                        "outside: ''",
                        "missing: ''",
                    }));
}

// A square of one colour.
std::shared_ptr<OC50::TSurfaceTexture> Square(uint32_t size, uint32_t argb) {
    // A failure is reported through EXPECT, since ASSERT cannot be used in a function that returns
    // a value; the caller then gets whatever Create returned, possibly null.
    auto texture = OC50::TSurfaceTexture::Create(size, size, true, 0, true, false);
    std::vector<OC50::TColor32> pixels(size_t{size} * size, OC50::TColor32(argb));
    EXPECT_TRUE(texture && texture->GetData()->UploadPixels(size, size, pixels.data()));
    return texture;
}

TEST_F(GameWindowsTest, TheMenuSparkleOfAnEffectWindowAfterSixtyFrames) {
    Probe probe;
    probe.realDisplay = true;
    // The particles' random numbers and the clock both have to be fixed for the picture to come
    // out the same on each run. The key is static, so its address stays valid after the lambda
    // returns.
    probe.afterInit = [] {
        static const uint32_t kKey[4] = {0x5eed0001u, 0x5eed0002u, 0x5eed0003u, 0x5eed0004u};
        OC50::TLuaParticleSystem::SetFixedRandomKey(kKey, 4);
    };
    probe.steps.push_back([] { return RootChild("mainmenu") != nullptr; });
    AddStep(probe, [] { UseTestClock(); });
    OpenDialog(probe, "FxWindow{ name='fx', x=400, y=300, w=240, h=200, effect='menu_sparkle' }");
    Frames(probe, 60);
    FrameCapture capture;
    qztest::Image frame;
    int particles = 0;
    // The count is taken in the step that starts the capture, after the 60 frames. It stays 0 when
    // the window is missing, which fails the check below.
    AddStep(probe, [&] {
        if (auto* fx = dynamic_cast<TFxWindow*>(Child("fx")))
            particles = fx->GetEffect()->CountParticles();
        Manager()->Invalidate();
        capture.Start();
    });
    // The picture is fetched by a later step than the one that starts the capture; the step
    // returns whether Take has delivered it. The dialog is closed only after that.
    probe.steps.push_back([&] { return capture.Take(frame); });
    CloseDialog(probe);
    EXPECT_EQ(0, Run(probe));
    // Stops here when no frame arrived, because the loops below would read pixels that do not
    // exist.
    ASSERT_EQ(frame.width, 1024u);
    EXPECT_GT(particles, 20);
    // Each window draws in its own viewport: the effect's centre is the window's, and the window
    // clips it.
    qztest::Image window(240, 200);
    for (uint32_t y = 0; y < window.height; ++y)
        for (uint32_t x = 0; x < window.width; ++x)
            window.At(x, y) = frame.At(400 + x, 300 + y);
    EXPECT_TRUE(qztest::MatchesReference(window, QZ_GOLDEN_DIR, "fx_window_sparkle"));
}

TEST_F(GameWindowsTest, TheCursorWindowDrawsItsSpriteAtThePointerLessTheHotSpotUntilThePointerLeaves) {
    Probe probe;
    probe.realDisplay = true;
    std::vector<std::string> seen;
    probe.afterInit = [&] {
        TCustomCursor* cursor = TPlayerSettings::GetInstance()->GetCursor();
        seen.push_back(std::string("made: ") + (cursor && Manager()->IsTopWindow(cursor) ? "on top" : "no") + " " +
                       (cursor ? std::to_string(cursor->GetWidth()) + "x" + std::to_string(cursor->GetHeight()) : ""));
    };
    probe.steps.push_back([] { return RootChild("mainmenu") != nullptr; });
    FrameCapture capture;
    // The same corner of the screen in four states: pointer there but no cursor image, image set,
    // pointer off the screen, pointer back one pixel to the right.
    qztest::Image without, with, gone, back;
    auto state = [&seen](const char* when) {
        TCustomCursor* cursor = TPlayerSettings::GetInstance()->GetCursor();
        const bool tracked = Manager()->GetTopModal()->IsTracked(cursor);
        seen.push_back(std::string(when) + ": at " +
                       std::to_string(int(cursor->GetPosition().x)) + "," + std::to_string(int(cursor->GetPosition().y)) +
                       (tracked ? ", tracked" : ""));
    };
    AddStep(probe, [] { SendMouseMove(40, 30); });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        state("moved, no image");
        capture.Start();
    });
    probe.steps.push_back([&] { return capture.Take(without); });
    AddStep(probe, [&] {
        // The colour is fully opaque, so the drawn pixels can be compared for the exact value
        // whatever lies beneath.
        TPlayerSettings::GetInstance()->GetCursor()->SetImage(OC50::TSprite::Create(0, Square(16, 0xFFE03020u)),
                                                              OC50::TVec2(4, 6));
        Manager()->Invalidate();
        capture.Start();
    });
    probe.steps.push_back([&] { return capture.Take(with); });
    AddStep(probe, [] { SendMouseLeave(); });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        state("left");
        capture.Start();
    });
    probe.steps.push_back([&] { return capture.Take(gone); });
    // One pixel further than before, so a cursor redrawn at its old place would not pass for one
    // that follows the pointer.
    AddStep(probe, [] { SendMouseMove(41, 30); });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        state("back");
        capture.Start();
    });
    probe.steps.push_back([&] { return capture.Take(back); });
    // The cursor has to outlast the closing of the game's windows up to this callback, as it is
    // still reached through the player settings.
    probe.afterClose = [&] {
        TCustomCursor* cursor = TPlayerSettings::GetInstance()->GetCursor();
        seen.push_back(std::string("at close: ") + (cursor ? "there" : "gone"));
    };
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "made: on top 1024x768",
                        "moved, no image: at 40,30, tracked",
                        "left: at 40,30",
                        "back: at 41,30, tracked",
                        "at close: there",
                    }));
    ASSERT_EQ(with.width, 1024u);
    ASSERT_EQ(without.width, 1024u);
    ASSERT_EQ(gone.width, 1024u);
    ASSERT_EQ(back.width, 1024u);
    // The square's corner at the pointer less the hot spot: 36..51 by 24..39.
    int changed = 0;
    // The 96 by 96 corner holds the square in both places with room around it, so stray drawing
    // near the cursor is caught too.
    for (uint32_t y = 0; y < 96; ++y)
        for (uint32_t x = 0; x < 96; ++x) {
            const bool square = x >= 36 && x < 52 && y >= 24 && y < 40;
            if (with.At(x, y) != without.At(x, y))
                ++changed;
            if (square) {
                EXPECT_EQ(with.At(x, y), 0xFFE03020u) << x << "," << y;
            }
            // Gone while the pointer is away, and back one pixel on when it returns.
            EXPECT_EQ(gone.At(x, y), without.At(x, y)) << x << "," << y;
            // The pointer at 41,30 less the hot spot 4,6 puts the corner at 37,24, so column 36
            // has to show the background again and column 52 the square.
            const bool moved = x >= 37 && x < 53 && y >= 24 && y < 40;
            EXPECT_EQ(back.At(x, y), moved ? 0xFFE03020u : without.At(x, y)) << x << "," << y;
        }
    // The count closes the gap left by the loop, which checks the square's colour but not the
    // pixels around it: 256 changes are just the square's own.
    EXPECT_EQ(changed, 16 * 16);
    EXPECT_TRUE(qztest::MatchesReference(TopLeftOf(with, 96, 72), QZ_GOLDEN_DIR, "cursor_window_sprite"));
}

// The sample's new-player dialog the main menu opens for the first player: the prompt in the name field, OK
// hidden (not disabled: the Lua dialog hides only) until a name is typed, the hint while the pointer is over OK, sparkles, typing clicks.
TEST_F(GameWindowsTest, TheSampleNewPlayerDialogTakesATypedName) {
    std::vector<std::string> heard;
    TCustomTextEdit::SetTypingObserver([&heard](const TString& name) { heard.push_back(Str(name)); });
    Probe probe;
    probe.askFirstPlayer = true;
    std::vector<std::string> seen;
    // Waits for the dialog as well as the menu, as the menu opens it by itself and the steps below
    // look for its windows.
    probe.steps.push_back([] { return RootChild("mainmenu") != nullptr && Child("name") != nullptr; });
    auto record = [&seen](const std::string& when) {
        OC50::TWindow* focus = Manager()->GetFocus();
        OC50::TWindow* hint = Child("hint");
        seen.push_back(when + ": '" + TextOf("name") + "' ok " + Enabling("ok") + ", hint " +
                       (hint && (hint->GetFlags() & OC50::TWindow::kVisible) ? "'" + TextOf("hint") + "'" : "hidden") +
                       ", focus " + (focus ? Str(focus->GetName()) : std::string("none")));
    };
    AddWait(probe, 2);
    AddStep(probe, [&] {
        record("opened");
        auto* field = dynamic_cast<TCustomTextEdit*>(Child("name"));
        auto* fx = dynamic_cast<TFxWindow*>(Child("sparkles"));
        seen.push_back(std::string("field ") + (field ? field->GetClassName() : "none") + ", sparkles '" +
                       (fx && fx->GetEffect() ? Str(fx->GetEffect()->GetLoadedEffect()) : "") + "'");
        Type(U"Mia");
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        record("typed");
        // Taken in the step after the typing, when 'ok' has been switched on. The move and the
        // click are separate steps, so the hint can be recorded in between.
        const OC50::TPoint ok = CentreOf("ok");
        SendMouseMove(ok.x, ok.y);
    });
    AddWait(probe, 2);
    AddStep(probe, [&] {
        record("over OK");
        ClickOn("ok");
    });
    // Both conditions are needed: the name field gone says the dialog has closed, and
    // 'changeplayer' found says the menu is the top window again.
    probe.steps.push_back([] { return Child("name") == nullptr && Child("changeplayer") != nullptr; });
    AddStep(probe, [&] {
        seen.push_back("back at the menu: " + LuaEval("GetLabel('welcome')") + ", current " +
                       Str(TPlayerSettings::GetInstance()->GetCurrentUserName()));
    });
    EXPECT_EQ(0, Run(probe));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "opened: 'Type your name' ok half, hint hidden, focus name",
                        "field TCustomTextEdit, sparkles 'menu_sparkle'",
                        "typed: 'Mia' ok on, hint hidden, focus name",
                        "over OK: 'Mia' ok on, hint 'Opens the bar for you', focus name",
                        "back at the menu: Welcome, Mia!, current Mia",
                    }));
    // Three letters make three sounds, the first three picks of a new field's generator; the
    // prompt and the clicks make none.
    EXPECT_EQ(heard, TypingSounds(3));
    // An error in a dialog script may leave the windows looking right, so the log is searched too
    // and printed when the check fails.
    EXPECT_EQ(std::string::npos, Log().find("Lua Error")) << Log();
}

// The same dialog clicked before each letter, as a player does: the first click into the field
// clears its prompt and keeps the focus there (the sparkles' window, the dialog's default focus,
// never takes it from the field), and so does a click beside the field, on the sparkles or on the
// dialog's picture, so every letter typed after a click lands in the field.
TEST_F(GameWindowsTest, AClickIntoTheNewPlayersFieldOrBesideItKeepsTheTypingThere) {
    Probe probe;
    probe.askFirstPlayer = true;
    std::vector<std::string> seen;
    probe.steps.push_back([] { return RootChild("mainmenu") != nullptr && Child("name") != nullptr; });
    AddWait(probe, 2);
    struct Click {
        const char* where;
        const char* window;  // clicked at its centre
        char32_t letter;
    };
    // The letters spell 'Anna' one at a time, so each record shows both where the letter went and
    // whether an earlier one was lost. The steps keep references to these elements, not copies.
    static const Click clicks[] = {
        {"into the field", "name", U'A'},
        {"into the field again", "name", U'n'},
        {"on the sparkles", "sparkles", U'n'},
        {"on the dialog's picture", "panel", U'a'},
    };
    for (const Click& c : clicks) {
        // Click and letter are separate steps with a wait between them, so any change of focus the
        // click causes has taken effect before the letter is sent.
        AddStep(probe, [&c] { ClickOn(c.window); });
        AddWait(probe, 1);
        AddStep(probe, [&c] { Type(std::u32string(1, c.letter)); });
        AddWait(probe, 1);
        AddStep(probe, [&seen, &c] {
            OC50::TWindow* focus = Manager()->GetFocus();
            seen.push_back(std::string(c.where) + ": '" + TextOf("name") + "', focus " +
                           (focus ? Str(focus->GetName()) : std::string("none")));
        });
    }
    EXPECT_EQ(0, Run(probe));
    // A prompt not cleared by the first click would show in front of the 'A', and a second click
    // that cleared again would leave 'n' in place of 'An'.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "into the field: 'A', focus name",
                        "into the field again: 'An', focus name",
                        "on the sparkles: 'Ann', focus name",
                        "on the dialog's picture: 'Anna', focus name",
                    }));
}

} // namespace gamewindowstest
