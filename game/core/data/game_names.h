#pragma once
// The game's names that the engine settings, the hiscore store and the Lua functions share.

#include <cstddef>

inline constexpr const char* kGameName = "mn_lagoon_fever";
// Game mode i is named by entry i; medal names likewise.
inline constexpr const char* kGameModeNames[] = {"mn_lagoon_fever_gamemode1"};
inline constexpr const char* kGameMedalNames[] = {"mn_lagoon_fever_medal1"};
inline constexpr std::size_t kGameModeCount = sizeof(kGameModeNames) / sizeof(kGameModeNames[0]);
