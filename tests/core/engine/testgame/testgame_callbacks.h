#pragma once
// A small game on the engine: its five callbacks open a 1024 by 768 window, run
// "scripts/mainloop.lua", fill the screen with the colour the script chose and log what reaches
// them. The environment variable QZ_TESTGAME_SCRIPT drives it with synthesized input, one step
// every few frames, comma-separated:
//   click        left button down and up at (100, 120)
//   key          "A" down and up, and the character "a"
//   altenter     Alt+Enter (full screen on or off)
//   deviceloss   the device is lost and must be reset
//   figure       the sample model file's figure, posed, drawn lit, toon-shaded and inked
//   shot=PATH    the back buffer read back into a binary PPM file
//   close        the window is asked to close
// Every step logs "testgame: " lines into the engine's log.

#include "core/shell/TWindowEvent.h"

namespace qztestgame {

// The game's own engine settings (its name, publisher, key).
void SetGameSettings();

bool GameInit(const char* commandLine);
bool GameMessageHook(const OC50::TWindowEvent* event);
void GameDraw();
void GameUpdate(float seconds);
void GameShutdown();

// The game's entry: the engine's pre-initialisation, the game's settings, then the engine main
// with the arguments joined by blanks.
int RunTestGame(int argc, char** argv);

} // namespace qztestgame
