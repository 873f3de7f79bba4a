#pragma once
// What the menu screens share on the way between game parts: the Lua text that has the loader
// build a part, running a text in the window manager's script, the black screen under the sprite
// registry, and the child windows they look up by name and kind. Main thread only.

#include "core/foundation/TString.h"
#include "core/windows/TWindow.h"
#include "game/effects/sprites/TSpriteHolder.h"

#include <cstdint>

// "SetGamePart(<part>); SwapToModal('scripts/loader.lua');"
OC50::TString GamePartSwapText(int32_t part);
// Runs the text in the window manager's script; nothing without a manager or script.
void RunScreenScript(const OC50::TString& text);
// Black over the 1024 by 768 game area, then that set of the sprite registry (all three by
// default); nothing without a renderer.
void DrawScreenSprites(int32_t holderLayer = TSpriteHolder::kAllLayers);

// The named window below the parent (at any depth) when it is of the kind, else null.
template <class T>
T* FindChildOfKind(const OC50::TWindow& parent, const char* name) {
    OC50::TWindow* window = parent.FindChild(name, -1);
    return window && window->IsKindOf(T::ClassId()) ? static_cast<T*>(window) : nullptr;
}
// The named window's visibility and clickability together; a missing one is skipped.
void ShowChild(const OC50::TWindow& parent, const char* name, bool shown);
// Whether the window (a button) takes clicks, and its look with it: disabled, its images are
// greyed (multiplied by kDisabledGrey) and its texts faded to kDisabledTextAlpha, so it does not
// look like one that takes a click.
constexpr float kDisabledGrey = 0.6f;
constexpr float kDisabledTextAlpha = 0.6f;
void SetWindowEnabled(OC50::TWindow& window, bool enabled);
