// The game's entry. Until the game's own start-up lands it runs the engine's test game on the
// sample assets: a window, the main-loop script, input and full screen.
#include "tests/core/engine/testgame/testgame_callbacks.h"

int main(int argc, char** argv) { return qztestgame::RunTestGame(argc, argv); }
