#pragma once
// The mini-game's level file "minigame/levels.xml": one element "level01".."level06" under
// "levels" for each mini-game level, read from the resource manager's document cache (the
// mini-game part's group loads it). Every reader of a mini-game level's values finds its element
// here. Main thread only.

#include "game/core/data/data_element.h"

constexpr const char* kMgLevelFilePath = "minigame/levels.xml";

// The element of that mini-game level, the level first held to 1..6 (a stored number may lie
// outside). A level the file lacks plays the nearest lower one it has (a "Warning: " line names
// both); null, with a "Warning: " line, when there is none, or without the document or "levels".
TDataElement FindMgLevelElement(int level);
