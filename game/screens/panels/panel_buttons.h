#pragma once
// The Lua buttons that the level's panels (the trophy panel, the hint bubble) make on the fly
// while they are fully shown: made by a dialog text run in the window manager's script, taken
// down by name, and removed by the panel itself when it goes before its fade-out, so a button
// never calls an owner that is gone. Without the window manager's script (before start-up, at
// shutdown, panels tested alone) nothing is run, silently. Main thread only.

#include "core/foundation/TString.h"
#include "core/windows/TWindowHandle.h"

// Runs the dialog text; the handle then holds the window of that name the text made, if any.
void MakePanelButton(const OC50::TString& dialog, const char* name, OC50::TWindowHandle& button);
// Runs "DestroyWindow('<name>')" and lets go of the handle.
void DestroyPanelButton(const char* name, OC50::TWindowHandle& button);
// The button the handle still holds, out of its parent and deleted.
void RemovePanelButton(OC50::TWindowHandle& button);
