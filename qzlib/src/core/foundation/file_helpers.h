#pragma once

// Helpers between the engine's UTF-8 paths and the operating system: text conversion, the
// access test, absolute paths and the special folders.

#include "core/foundation/TString.h"

#include <string>

namespace OC50 {

// How the file system reads the settings it depends on ("publisher", "activex"): answers false
// when the key is absent. The settings store lives above this library and installs it; until
// then every setting reads as absent.
using TSettingLookup = bool (*)(const char* key, TString* value);
void SetFileSettingLookup(TSettingLookup lookup);
bool GetFileSetting(const char* key, TString* value);

// Access modes of PathAccessible.
constexpr int AccessRead = 4;
constexpr int AccessReadWrite = 6;

// UTF-8 to UTF-16; invalid bytes become U+FFFD. The string owns the text.
std::u16string Utf8ToUtf16(const TString& text);
// NUL-terminated UTF-16 to UTF-8; unpaired surrogates become U+FFFD. Null gives empty.
TString Utf16ToUtf8(const char16_t* text);

bool PathAccessible(const TString& path, int mode);
bool PathAccessible(const char* path, int mode);

// The absolute form of a path (it need not exist); empty on failure.
TString GetFullPath(const char16_t* path);
TString GetFullPath(const char* path);
TString GetFullPath(const TString& path);

// The desktop folder with a final '/': 0 when it fit `size` bytes with its NUL, -1 when there
// is no buffer or no folder, else the length it needs.
int GetDesktopFolderPath(char* buffer, int size);

// The user's (allUsers false) or the shared (allUsers true) data folder of a game:
// <data root>/<publisher>/<game>/, creating the publisher and game folders. The publisher is
// the setting "publisher" ("Quazelton" when absent, nothing when empty). Answers 0 when the
// folder (with its NUL) fit the buffer, -1 without a game name, a buffer or a data root (or,
// for the shared folder, when the result cannot be written to), else the needed length, in
// which case nothing is created.
int GetDataFolderPath(bool allUsers, const char* gameName, char* buffer, int size);

} // namespace OC50
