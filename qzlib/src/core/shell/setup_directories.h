#pragma once

// The folders the engine works with, settled once at start-up after the platform data exists
// and before the log and the file system: user data, common data and desktop, and the optional
// switch of the current folder ("-wd=").

#include "core/foundation/TString.h"

namespace OC50 {

class TPlatformData;

// Folder kinds of GetSpecialFolder.
constexpr int kFolderDesktop = 0;
constexpr int kFolderUserData = 26;
constexpr int kFolderCommonData = 35;

// The desktop folder (with a final '/'), or the game's user or shared data folder (with a final
// '/', made when missing); empty when it cannot be had.
TString GetSpecialFolder(int kind, const TString& gameName);

// Fills the platform data's folders (data folders without a final '/'), switches the current
// folder for "-wd=" (the asset folder and the locale module move with it) and stores "userdata",
// "commondata" and "workingdir" (the asset folder).
void SetupDirectories(TPlatformData* data, const TString& gameName);

// The folder named by "-wd=": in double quotes (up to the next quote) or up to the next blank;
// empty when the switch is absent.
TString GetWorkingFolderSwitch(const TString& commandLine, bool* found = nullptr);

} // namespace OC50
