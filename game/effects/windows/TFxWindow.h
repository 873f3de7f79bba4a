#pragma once
// "FxWindow": a particle effect inside a dialog. Its 16 ms timer keeps the game's timers going
// while the dialog is the top modal (only the top modal's tasks run), so the effect, stepped on
// the UI timer's clock, moves while everything behind the dialog stands. The effect sits at half
// the window's size in the window's own viewport, so at the window's centre, clipped to the
// window. Main thread only.

#include "game/core/screens/TGameWindowType.h"
#include "game/core/screens/TScreenWindow.h"

#include <memory>

class TFxSprite;

class TFxWindow : public TGameWindowType<TFxWindow, TScreenWindow> {
public:
    TFxWindow();
    ~TFxWindow() override;

    const char* GetClassName() const override;
    // The effect of the style's "effect" (none when empty).
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    void PostDraw() override;
    bool OnTimer() override;
    // An effect takes no keys: handed the focus by its dialog (its default focus) while a field
    // of the dialog that takes keys had it, it gives the focus straight back.
    void OnSetFocus(OC50::TWindow* previous) override;

    const std::shared_ptr<TFxSprite>& GetEffect() const { return m_effect; }

private:
    std::shared_ptr<TFxSprite> m_effect;
};
