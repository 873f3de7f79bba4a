#pragma once
// The level file "levels/pack01.xml": one element "level<N>" under "levels" for each level,
// read from the resource manager's document cache (the level part's group loads it). Every
// reader of a level's element finds it here. Main thread only.

#include "game/core/data/data_element.h"

constexpr const char* kLevelFilePath = "levels/pack01.xml";

// The first element named "level<level>". A level the file lacks plays the nearest lower level
// the file has (a "Warning: " line, once a level, names both); null, with a "Warning: " line, when there is
// none at or below it, when the level is below 1, or without the document or its "levels".
TDataElement FindLevelElement(int level);

// The same lookup in any document whose "levels" element holds one child a level, named as the
// format (one int conversion after "level", e.g. "level%02d") formats the level number. Every
// level's name from 1 to `count` counts as asked and "levels" is closed to them: a level's
// misspelt number ("level011") is named by a sweep of the file, whichever level is played.
TDataElement FindNumberedLevelElement(const char* path, const char* format, int level, int count);

// Whether the element is of a world's station or scenery object file ("config/world01/o_wall.xml").
bool IsStationFile(TDataElement element);
// Whether the element is of a configuration file the level reads by parts (the characters', the
// world's objects and stations, the level's effects "config/fx_params.xml"): the level session
// names what they hold besides at the level's result, when every part it reads has been read.
bool IsLevelPartsFile(TDataElement element);
// Those, the world's scenery and walk points, and the level file, whose level element the session
// names as the level is built: a screen's sweep leaves them to the level (a session that reaches
// no result, as under the store, read only what it shows).
bool IsLevelSessionFile(TDataElement element);
