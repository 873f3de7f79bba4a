// Input passing: an event that a window does not take goes to what lies behind it under the
// pointer, then to its parents, never beyond its modal window; a left press moves the focus.
#include <gtest/gtest.h>

#include "core/shell/TWindowEvent.h"
#include "core/windows/TTextEdit.h"
#include "tests/core/windows/LuaTestSupport.h"
#include "tests/core/windows/WindowTestSupport.h"

using namespace OC50;
using qztest::Journal;
using qztest::MakeEvent;
using qztest::Probe;

namespace {

// A dialog on the screen with a button and, in front of it, a label over the button's middle.
class InputPassingTest : public ::testing::Test {
protected:
    InputPassingTest() {
        behindDialog = new Probe(journal, "behind", TRect(0, 0, 800, 600));
        behindDialog->handleMouse = true;
        world.screen->AddChild(behindDialog, false);
        dialog = new TModalWindow();
        dialog->SetName("dialog");
        world.manager.PushModal(dialog);
        panel = new Probe(journal, "panel", TRect(50, 50, 450, 350));
        dialog->AddChild(panel, false);
        button = new Probe(journal, "button", TRect(100, 100, 200, 150));
        button->handleMouse = true;
        panel->AddChild(button, false);
        label = new Probe(journal, "label", TRect(120, 110, 180, 140));
        panel->AddChild(label, false);
        journal.clear();
    }

    // Dispatches as the window manager does: to the deepest window under a screen point.
    bool Click(TPoint screenPoint, int kind = TWindowEvent::LeftDown) {
        TPoint inDialog = screenPoint;
        dialog->ScreenToClient(inDialog);
        TWindow* target = dialog->FindWindowAt(inDialog, -1);
        TWindowEvent event = MakeEvent(kind, screenPoint);
        target->ScreenToClient(event.point);
        return target->HandleEvent(event, false);
    }

    Journal journal;
    qztest::ScreenWorld world;
    Probe* behindDialog = nullptr;
    TModalWindow* dialog = nullptr;
    Probe* panel = nullptr;
    Probe* button = nullptr;
    Probe* label = nullptr;
};

} // namespace

TEST_F(InputPassingTest, AClickOnALabelReachesTheButtonBehindIt) {
    EXPECT_TRUE(Click(TPoint(50 + 130, 50 + 120)));
    EXPECT_EQ(journal, (Journal{"label:down", "button:down"}));
    EXPECT_EQ(label->lastPoint, TPoint(10, 10));
    EXPECT_EQ(button->lastPoint, TPoint(30, 20));
}

TEST_F(InputPassingTest, AButtonInFrontTakesTheClickAndItGoesNoFurther) {
    panel->RemoveChild(button);
    panel->AddChild(button, false);  // now in front of the label
    EXPECT_TRUE(Click(TPoint(180, 170)));
    EXPECT_EQ(journal, (Journal{"button:down"}));
}

TEST_F(InputPassingTest, AHiddenOrDisabledWindowInFrontIsPassedOver) {
    label->SetVisible(false);
    EXPECT_TRUE(Click(TPoint(180, 170)));
    label->SetVisible(true);
    label->SetEnabled(false);
    EXPECT_TRUE(Click(TPoint(180, 170)));
    EXPECT_EQ(journal, (Journal{"button:down", "button:down"}));
}

TEST_F(InputPassingTest, AModalLayerInFrontBlocksTheClick) {
    // A layer of its own over the button: what it does not take ends at its modal window.
    auto* layer = new TModalWindow();
    panel->AddChild(layer, false);
    layer->SetPosition(100, 100);
    layer->SetSize(100, 50);
    auto* glass = new Probe(journal, "glass", TRect(0, 0, 100, 50));
    layer->AddChild(glass, false);
    EXPECT_FALSE(Click(TPoint(180, 170)));
    EXPECT_EQ(journal, (Journal{"glass:down"}));
    panel->RemoveChild(layer);
    delete layer;
}

TEST_F(InputPassingTest, WhatNobodyTakesRisesToTheModalWindowAndStops) {
    button->handleMouse = false;
    EXPECT_FALSE(Click(TPoint(180, 170), TWindowEvent::LeftUp));
    // The screen-level window behind the dialog never hears of it.
    EXPECT_EQ(journal, (Journal{"label:up", "button:up", "panel:up"}));
    EXPECT_EQ(panel->lastPoint, TPoint(130, 120));
}

TEST_F(InputPassingTest, KeysTravelUpFromTheFocusWindow) {
    panel->handleKeys = true;
    TWindowEvent key = MakeEvent(TWindowEvent::KeyDown, TPoint(), 'A');
    EXPECT_TRUE(label->HandleEvent(key, false));
    EXPECT_EQ(journal, (Journal{"label:key 65", "panel:key 65"}));

    // Codes keep only their low byte, as a signed key.
    journal.clear();
    key.code = 0x1F0 | 0x80;
    label->HandleEvent(key, false);
    EXPECT_EQ(journal.front(), "label:key -16");
}

TEST_F(InputPassingTest, APressInsideAFocusableWindowMovesTheFocus) {
    auto* field = new TTextEdit();
    panel->AddChild(field, false);
    field->SetPosition(300, 200);
    field->SetSize(100, 40);
    auto* caret = new Probe(journal, "caret", TRect(0, 0, 100, 40));
    field->AddChild(caret, false);
    ASSERT_EQ(world.manager.GetFocus(), dialog);

    // Nothing handles the press, but the focus moved: handled.
    EXPECT_TRUE(Click(TPoint(50 + 310, 50 + 210)));
    EXPECT_EQ(world.manager.GetFocus(), field);
    // Already the focus window: the press goes on as usual and ends unhandled at the dialog.
    journal.clear();
    EXPECT_FALSE(Click(TPoint(50 + 310, 50 + 210)));
    EXPECT_EQ(journal, (Journal{"caret:down", "panel:down"}));
    // With keepFocus the focus stays.
    world.manager.SetFocus(dialog);
    TWindowEvent press = MakeEvent(TWindowEvent::LeftDown, TPoint(5, 5));
    EXPECT_FALSE(caret->HandleEvent(press, true));
    EXPECT_EQ(world.manager.GetFocus(), dialog);
}

TEST_F(InputPassingTest, TheSwallowFlagEatsOneCharacter) {
    label->handleKeys = true;
    TWindow::SetSwallowNextChar(true);
    TWindowEvent ch = MakeEvent(TWindowEvent::Char, TPoint(), 'x');
    EXPECT_TRUE(label->HandleEvent(ch, false));
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(TWindow::IsSwallowingNextChar());
    EXPECT_TRUE(label->HandleEvent(ch, false));
    EXPECT_EQ(journal, (Journal{"label:char x"}));
}

TEST_F(InputPassingTest, LeaveAndUnknownKindsAreNotHandled) {
    button->handleMouse = true;
    for (int kind : {int(TWindowEvent::Leave), int(TWindowEvent::Activate), 42, -3})
        EXPECT_FALSE(button->HandleEvent(MakeEvent(kind), false)) << kind;
    EXPECT_TRUE(journal.empty());
}

TEST_F(InputPassingTest, AWindowThatSkippedItsBaseInitIsReportedOnce) {
    qztest::LogCapture log;
    label->SetFlags(label->GetFlags() | TWindow::kPendingInit | TWindow::kPendingPostChildrenInit);
    Click(TPoint(180, 170));
    const std::string text = log.Text();
    EXPECT_NE(text.find("ERROR: TWindow[label]["), std::string::npos);
    EXPECT_NE(text.find("being used before TWindow::Init() was called in the base class."), std::string::npos);
    EXPECT_NE(text.find("being used before TWindow::PostChildrenInit() was called"), std::string::npos);
    Click(TPoint(180, 170));
    EXPECT_EQ(log.Text(), text);
}

TEST_F(InputPassingTest, FindWindowAtHonoursDepth) {
    EXPECT_EQ(dialog->FindWindowAt(TPoint(180, 170), -1), label);
    EXPECT_EQ(dialog->FindWindowAt(TPoint(180, 170), 1), panel);
    EXPECT_EQ(dialog->FindWindowAt(TPoint(180, 170), 2), label);
    EXPECT_EQ(panel->FindWindowAt(TPoint(5, 5), 0), panel);
    EXPECT_EQ(panel->FindWindowAt(TPoint(-5, 5), 0), nullptr);
    EXPECT_EQ(dialog->FindWindowAt(TPoint(700, 500), -1), dialog);
}
