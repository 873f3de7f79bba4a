#pragma once

// What the platform singleton and its data reach in the libraries above this one (window
// manager, window script, renderer, sound manager, metrics and portal code, window layer).
// Each subsystem fills its own entries once at start-up, before the platform singleton is made;
// an empty entry means the subsystem is not there and the step is skipped.

#include "core/foundation/TString.h"

#include <cstdint>
#include <functional>
#include <memory>

class TGameStateHandler;

namespace OC50 {

class TGameState;
class TTexture;
class TWindowManager;

struct TPlatformServices {
    // Start-up and teardown, in the order the platform calls them.
    std::function<std::shared_ptr<TWindowManager>()> createWindowManager;
    std::function<void(TWindowManager*)> createWindowScript;  // made and handed to the manager
    std::function<void(TWindowManager*)> enableScriptLabels;  // once "strings.xml" has loaded
    std::function<TGameStateHandler*()> createMetricsHandler; // the built-in metrics handler
    std::function<void()> registerOggSource;
    std::function<void()> setNoFlipCenter;
    std::function<void()> releaseSilhouetteScratch;           // the 3D silhouette builder's arrays
    std::function<void()> destroyVectorFontDrawer;
    // Asks the window manager to draw the window tree again (text drawn into a texture changed).
    std::function<void()> redrawWindows;
    std::function<void()> destroyRenderer;
    std::function<void()> destroySoundManager;
    std::function<bool()> initSound;

    // Sound: the master volume (the game state's mute).
    std::function<float()> getMasterVolume;
    std::function<void(float)> setMasterVolume;

    // Window layer.
    std::function<bool(const TString&)> setClipboardText;
    std::function<bool(TString*)> getClipboardText;
    // Where the input method shows its candidates: a text field's caret, game coordinates.
    std::function<void(int x, int y, int width, int height)> setTextInputRect;
    std::function<void(bool)> showDeviceCursor;
    // Loads the image when needed and makes it the device cursor; empty means the arrow.
    std::function<void(const std::shared_ptr<TTexture>&, int x, int y)> setDeviceCursor;
    // Lets the pointer go when the game holds it (a portal host pausing the game).
    std::function<void()> releaseMouseCapture;
    // Loads a texture now when it is not loaded yet (the cursor image before it is shown).
    std::function<void(const std::shared_ptr<TTexture>&)> loadTextureNow;

    // Renderer.
    std::function<bool()> isDeviceReady;
    std::function<void(bool start)> resourceQuery;   // start or stop the statistics query
    std::function<void()> dumpResourceQuery;

    // Hardware report: run into a folder, or build the text of the setting "specs".
    std::function<void(const TString& folder)> collectSpecs;
    std::function<TString()> buildSpecs;

    // Portal handlers: the milliseconds a host has kept the game paused.
    std::function<std::uint32_t()> pausedMs;

    // The Lua functions of the game state: bound when it is made, unbound (null) when it ends.
    std::function<void(TGameState*)> bindGameState;

    // Each start-up and teardown step's name as it runs (diagnostics and tests).
    std::function<void(const char* step)> traceStep;
};

// The process-wide entries. Main thread only.
TPlatformServices& PlatformServices();

} // namespace OC50
