#pragma once
// A window that steps with the game (a screen, the level, the mini-game, a cut scene, a mini-game
// panel): from Init on it has a repeating 16 ms timer and is its dialog's default focus. Main
// thread only.

#include "core/windows/TWindow.h"

class TScreenWindow : public OC50::TWindow {
public:
    void Init(OC50::TWindowStyle& style) override;
};
