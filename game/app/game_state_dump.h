#pragma once
// The sections the game adds to its state dump (game/core/runtime/TStateDump.h) at init: the game part,
// the top modal, the level window's flow, the mini-game window's state and exit action with its
// level's time left and score, the level's task, item and effect holders, the characters and
// stations, its trophy queue and panel, and the installation's and the current player's
// preference values. Each reads its part only while that part exists.

#include <string>

void AddGameStateSections();

// A stored preference value as the dump shows it: a text (stored with its NUL) without the NUL,
// anything else "hex:" and its bytes.
std::string PrefsValueText(const std::string& bytes);
