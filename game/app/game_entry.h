#pragma once
// The game's side of start-up and of the main loop: its engine settings, and the five callbacks
// the engine main calls (init once, the message hook for every event, update and draw once a
// frame, shutdown once at the end). Main thread only.

#include "core/shell/TWindowEvent.h"

namespace OC50 {
class TDisplayModeList;
}

// The game's own engine settings, in order; before the engine main so that the engine reads
// them for its folders and the preference database.
void SetGameSettings();

// The process's exit code when the asset folder holds neither settings.xml nor strings.xml.
constexpr int kNoAssetsExitCode = 2;

bool GameInit(const char* commandLine);
bool GameMessageHook(const OC50::TWindowEvent* event);
void GameDraw();
void GameUpdate(float seconds);
void GameShutdown();

// Whether the list offers a mode of at least 1024 by 768, walked from the first mode.
bool HasHighResolutionMode(const OC50::TDisplayModeList& modes);

// The process entry: the engine's pre-initialisation, the game's settings, then the engine main
// with the arguments joined by blanks and no second instance.
int GameMain(int argc, char** argv);
