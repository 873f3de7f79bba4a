#pragma once
// "RolloverWindow": an invisible hot area that shows another window of its dialog (style
// "activate"), optionally setting that window's text (style "text"), while the pointer is over
// it. It tracks the pointer once entered, so that it hears the pointer leave. Main thread only.

#include "core/foundation/TString.h"
#include "game/core/screens/TGameWindowType.h"

class TRolloverWindow : public TGameWindowType<TRolloverWindow> {
public:
    TRolloverWindow();
    ~TRolloverWindow() override;

    const char* GetClassName() const override;
    void PostChildrenInit(OC50::TWindowStyle& style) override;
    bool OnMouseMove(const OC50::TPoint& point) override;
    bool OnMouseLeave() override;

    // Shows or hides the target; a target that is not found (or no dialog) changes nothing.
    void Show(bool on);

private:
    // Leaves the hovering state: the flag goes first, since untracking calls OnMouseLeave.
    void EndHover();

    OC50::TString m_target;
    OC50::TString m_text;
    bool m_hovering = false;
};
