#pragma once
// The engine's entry: the game hands it its command line and five callbacks, and it builds the
// engine, runs the main loop until the program quits and tears everything down again. Main
// thread only.

#include "core/foundation/TString.h"
#include "core/shell/TWindowEvent.h"

#include <cstdint>

namespace OC50 {

using GameInitCallback = bool (*)(const char* commandLine);
using GameMessageCallback = bool (*)(const TWindowEvent* event);
using GameDrawCallback = void (*)();
using GameUpdateCallback = void (*)(float seconds);
using GameShutdownCallback = void (*)();

// The game's pre-initialisation, before its own settings and EngineMain: points text comparison
// at the locale module, makes this thread the main thread (index 0), records the start paths
// and reads the settings file.
void EnginePreInit(const TString& settingsDocument = "::assets/settings.xml");

// Stores "exepath" (the running program), "programdir" (its folder with a final '/') and
// "startupdir" (the current folder, absolute).
void RecordStartPaths();

// Offers the command line to the optional test-harness module "qzharness.so" of the asset
// folder beside the program: its export "TestHook" (void TestHook(const char** commandLine)) may
// point the engine at another command line. Without the module or the export nothing happens.
void RunTestHook(const char** commandLine);

class TAssetManager;
// What start-up gives the asset manager: the factories of the asset kinds, and the atlas maker
// through which the asset lists' atlas groups become texture atlases.
void RegisterAssetFactories(TAssetManager& assets);

// How long the main loop has to end the run after SIGTERM or SIGINT before the signal's default
// action ends the process.
constexpr int kQuitSignalGraceMs = 3000;

// Builds the engine, calls init with the command line and, when it answers true, runs the main
// loop; then shuts the game and the engine down. Answers the process's exit code: the code of the
// request that ended the main loop; -1 for a "-wnd=" host window (there are none on this system);
// 0 when another instance already runs (it was asked to come to the front). SIGTERM and SIGINT
// end the run as a quit request does (0); past kQuitSignalGraceMs the signal ends the process.
int EngineMain(const char* commandLine, GameInitCallback init, GameMessageCallback message, GameDrawCallback draw,
               GameUpdateCallback update, GameShutdownCallback shutdown, bool allowMultiple);

// The code after "--cheat": one separator character is skipped, the code runs to the next blank
// or the end. Empty (and *found false) when the switch is absent.
TString GetCheatCode(const TString& commandLine, bool* found = nullptr);

// The GPU back end of the display EngineMain makes: "gl", or "null" for tests that count what
// reaches the device.
void SetDisplayBackend(const char* backend);

} // namespace OC50
