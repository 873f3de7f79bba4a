#pragma once

// The process-wide settings: named options as text, filled from "settings.xml", the game's
// start-up values, what the engine derives at start-up and the command line. Later writers
// win. Flags read as integers ("1" on; "0", empty or not a number off).

#include "core/foundation/TString.h"

#include <cstddef>

namespace OC50 {

class TSettings {
public:
    // The stored value, or `defaultValue` when the key was never set (an empty value is
    // answered as it is). Keys match byte for byte.
    static TString GetSetting(const TString& key, const TString& defaultValue = TString());

    // Stores the value; a new "encryptionkey", "cheatcode" or "computerid" re-evaluates the
    // developer mode; then the change hook, when installed, sees the key and the value.
    // "cheatmode" itself is refused (logged): only EvaluateCheatMode writes it.
    static void SetSetting(const TString& key, const TString& value);

    // Writes "cheatmode" ("1" or "0") without running the change hook: "1" only when
    // "cheatcode" is not empty, "encryptionkey" is not empty and the developer check passes.
    static void EvaluateCheatMode();

    // Empties the store (platform shutdown).
    static void Clear();

    // The platform data's reaction to settings stored once the platform exists; null removes.
    using ChangeHook = void (*)(const TString& key, const TString& value);
    static void SetChangeHook(ChangeHook hook);

    // Tests a developer code against this computer's id under the encryption key; the default
    // is CheckDeveloperCode (developer_check.h). With a null check no code passes.
    using DeveloperCheck = bool (*)(const TString& code, const TString& computerId, const TString& encryptionKey);
    static void SetDeveloperCheck(DeveloperCheck check);
};

// GetSetting with an empty default, read as an integer from its first character: "1", "3",
// "-1" and "7abc" are true; "", "0", "abc" and "true" are false.
bool GetSettingBool(const TString& key);

// The key the player's data is saved under ("encryptionkey"). Without one nothing can be saved:
// the first to ask says so in one line naming settings.xml, and every later reader only refuses
// to save, until a key is set.
TString SavedDataKey();

// The first step of start-up: reads the document (plain or compressed) and stores each child
// element of its root element, in order, under its name with the text directly inside it
// (empty when the element's first child is not text). Evaluates the developer mode once the
// document has loaded. A missing document changes nothing; one that does not parse is logged
// and changes nothing. An element of a name nothing reads (KnownSetting), and a flag's text that
// is no whole number ("no", "true"), and a value given in another form than the element's text
// (an attribute, an element inside it), each get one "Warning: " line with the file, the element
// and the text; all are stored as ever (the last with its text).
void LoadSettingsFile(const TString& documentName = "::assets/settings.xml");

// What a setting that some part of the program reads holds: any text, or a flag read by
// GetSettingBool.
enum class ESettingKind { kUnknown, kText, kFlag };
// The kind of a name the engine or a part that declared its own (DeclareSettings) reads.
ESettingKind KnownSetting(const TString& key);
struct TSettingName {
    const char* key;
    ESettingKind kind;
};
// Declares the settings a part of the program above the engine reads (the game's own), before
// the settings file is loaded; a name declared again keeps its first kind. Answers true, so a
// part may declare its names as a static's initializer.
bool DeclareSettings(const TSettingName* names, std::size_t count);

// The command line's "options=" switch: key "=" value pairs joined by "&", up to the first
// blank or the end, each stored in order: the key runs to the next "=", the value from there
// to the next "&". A key or a value may be empty; the list ends where no "=" follows.
void StoreCommandLineOptions(const TString& commandLine);

} // namespace OC50
