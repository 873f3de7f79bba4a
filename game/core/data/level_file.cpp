#include "game/core/data/level_file.h"

#include "core/foundation/TString.h"
#include "core/foundation/log.h"
#include "game/core/data/TResourceManager.h"
#include "game/core/data/data_ranges.h"
#include "game/core/player/player_progress.h"

#include "game/core/data/data_element.h"

#include <cstring>
#include <string>

using OC50::TString;

namespace {

// The number of an element named exactly as the format makes it from a level of 1 up; 0 for any
// other name (signs, more than nine digits, or zeros the format would not write).
int LevelOfElementName(const char* name, const char* format) {
    constexpr size_t kPrefixLength = 5;
    if (std::strncmp(name, "level", kPrefixLength) != 0)
        return 0;
    const char* digits = name + kPrefixLength;
    const size_t count = std::strlen(digits);
    if (count == 0 || count > 9)
        return 0;
    int level = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        level = level * 10 + (*c - '0');
    }
    return level > 0 && TString::Format(format, level) == name ? level : 0;
}

} // namespace

TDataElement FindLevelElement(int level) {
    return FindNumberedLevelElement(kLevelFilePath, "level%d", level, kLevelCount);
}

// Every reader of a level looks its element up, so what the file lacks is named once a level.
TDataElement FindNumberedLevelElement(const char* path, const char* format, int level, int count) {
    TDataElement levels = TResourceManager::FindConfigRoot(path, "levels");
    for (int known = 1; levels && known <= count; ++known)
        levels->FirstChildElement(TString::Format(format, known).CStr());
    if (!levels) {
        WriteWarningOnce(TString::Format("Warning: %s is not loaded or has no \"levels\" element; level %d is empty",
                                       path, level));
        return nullptr;
    }
    if (level < 1) {
        WriteWarningOnce(TString::Format("Warning: %s has no level %d: levels start at 1; the level is empty",
                                       path, level));
        return nullptr;
    }
    const TString name = TString::Format(format, level);
    if (TDataElement exact = FirstOfName(levels, name.CStr()))
        return exact;
    TDataElement nearest = nullptr;
    int nearestLevel = 0;
    for (TDataElement e = levels->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const int candidate = LevelOfElementName(e->Value(), format);
        // The first element of a name counts, as in the exact lookup.
        if (candidate > nearestLevel && candidate < level) {
            nearest = e;
            nearestLevel = candidate;
        }
    }
    if (!nearest) {
        WriteWarningOnce(TString::Format("Warning: %s has no \"%s\" nor a level below it; the level is empty", path,
                                       name));
        return nullptr;
    }
    WriteWarningOnce(TString::Format("Warning: %s has no \"%s\"; level %d is played in its place", path, name,
                                   nearestLevel));
    return nearest;
}

bool IsStationFile(TDataElement element) {
    const std::string file = element.File().CStr();
    return file.rfind("config/world", 0) == 0 && file.find("/o_") != std::string::npos;
}

bool IsLevelPartsFile(TDataElement element) {
    const std::string file = element.File().CStr();
    return file.rfind("config/c_", 0) == 0 || IsStationFile(element) || file == "config/fx_params.xml";
}

bool IsLevelSessionFile(TDataElement element) {
    const std::string file = element.File().CStr();
    // The world's scenery and walk points ("config/world03/background.xml"), not its store's files.
    const bool scenery = file.rfind("config/world", 0) == 0 && file.find("/store_") == std::string::npos;
    return file == kLevelFilePath || scenery || IsLevelPartsFile(element);
}
