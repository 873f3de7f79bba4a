#pragma once
// What the mini-game's start and finish panels share: windows that fill their dialog's children
// by name from the running session and keep the game's timers going while the dialog is on top
// (the windows below a modal dialog get no timer steps). A child missing from the dialog, or of
// another kind, is skipped. Main thread only.

#include "core/foundation/TString.h"
#include "game/core/screens/TScreenWindow.h"

#include <cstdint>

// The children draw; the panel itself draws nothing.
class TMiniGamePanel : public TScreenWindow {
public:
    bool OnTimer() override;

protected:
    void SetChildText(const char* name, const OC50::TString& text) const;
    // The image keeps its scale.
    void SetChildImage(const char* name, const OC50::TString& texture) const;
    void HideChild(const char* name) const;
    // "title" and "title_shadow": the string "minigamestarttitle" with the mini-game level.
    void SetTitles() const;
};

// A string-table text with one value.
OC50::TString MiniGamePanelString(const char* label, const OC50::TString& value);
// "minigame/objects/juice%02d" of the fruit kind.
OC50::TString MiniGameJuiceImage(int32_t kind);
