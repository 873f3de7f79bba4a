// The test game's entry.
#include "testgame_callbacks.h"

int main(int argc, char** argv) { return qztestgame::RunTestGame(argc, argv); }
