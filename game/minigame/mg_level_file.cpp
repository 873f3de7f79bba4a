/*
 * Turns a mini-game level number into its element: 0 looks for "level01" and 9 for "level06".
 */
#include "game/minigame/mg_level_file.h"

#include "game/core/data/level_file.h"
#include "game/core/player/player_progress.h"

#include <algorithm>

TDataElement FindMgLevelElement(int level) {
    return FindNumberedLevelElement(kMgLevelFilePath, "level%02d", std::clamp(level, 1, kMgLevelCount), kMgLevelCount);
}
