// The game's process entry.
#include "game/app/game_entry.h"

int main(int argc, char** argv) { return GameMain(argc, argv); }
