/*
 * Holds the program's settings as text by key for readers on several threads, and fills them from
 * an XML document and from the command line. Both sources store through SetSetting, so the later
 * one wins. It stores the value, works out the developer flag again when one of that flag's inputs
 * changes, and then calls the change hook, all without holding the lock. A second table with its
 * own lock knows setting names and their kinds; loading uses it to warn about doubtful lines,
 * which are stored all the same.
 */
#include "core/shell/TSettings.h"

#include "core/shell/developer_check.h"

#include "core/foundation/TThread.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/file_helpers.h"
#include "core/foundation/log.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace OC50 {

namespace {

// The loader and sound threads read flags while the main thread stores settings; a map that
// is rebalanced under a reader is not safe, so every access holds this lock.
struct TSettingsStore {
    std::mutex lock;
    std::map<TString, TString> values;
};

// Never destroyed: the file system may still look a setting up while the process exits.
TSettingsStore& Store() {
    // Made on first use, so code that runs during static initialization can already store and read
    // settings. C++ lets only one thread make it.
    static TSettingsStore* store = new TSettingsStore;
    return *store;
}

// One hook at a time; null means that nobody is told of changes.
std::atomic<TSettings::ChangeHook> gChangeHook{nullptr};
// Whether the lack of the saved data's key was said since the key was last set.
std::atomic<bool> gKeyLackSaid{false};
std::atomic<TSettings::DeveloperCheck> gDeveloperCheck{&CheckDeveloperCode};

// Copies the value out while the lock is held, so no caller keeps a reference into the map. On a
// miss the target is left untouched.
bool Lookup(const TString& key, TString* value) {
    TSettingsStore& store = Store();
    std::lock_guard<std::mutex> hold(store.lock);
    const auto it = store.values.find(key);
    if (it == store.values.end())
        return false;
    *value = it->second;
    return true;
}

// The file system below this library reads "publisher" and "activex" through this.
bool LookupForFiles(const char* key, TString* value) {
    return Lookup(TString(key), value);
}

// The lookup is installed as a side effect of initializing this constant, at static
// initialization; the value itself carries no meaning.
[[maybe_unused]] const bool gFileLookupInstalled = (SetFileSettingLookup(&LookupForFiles), true);

// Stores without the refusal, the re-evaluation or the hook of SetSetting. "cheatmode" gets its
// value by this way alone.
void Put(const TString& key, const TString& value) {
    TSettingsStore& store = Store();
    std::lock_guard<std::mutex> hold(store.lock);
    store.values[key] = value;
}

} // namespace

TString TSettings::GetSetting(const TString& key, const TString& defaultValue) {
    TString value;
    // The default stands in only for a key that is absent; a setting stored with empty text
    // returns that empty text.
    return Lookup(key, &value) ? value : defaultValue;
}

void TSettings::SetSetting(const TString& key, const TString& value) {
    // The developer mode comes from the code check alone; a line in settings.xml or on the
    // command line must not switch it on.
    if (key == "cheatmode") {
        WriteLog(TString("Warning: Setting \"cheatmode\" is derived from \"cheatcode\"; the value ") + value +
                 " is ignored");
        return;
    }
    // The lock is released when Put returns. The steps below read settings again, and the hook may
    // do so too, which would block forever on a std::mutex this thread still held.
    Put(key, value);
    // A real key makes a later lack worth saying again; storing an empty one does not.
    if (key == "encryptionkey" && value.IsNotEmpty())
        gKeyLackSaid.store(false);
    // The three inputs may arrive in any order, so each one triggers the check. A code stored
    // before its key first gives "0" and can turn to "1" when the key follows.
    if (key == "encryptionkey" || key == "cheatcode" || key == "computerid")
        EvaluateCheatMode();
    // Loaded once, so the pointer that is tested is the one called even if another thread changes
    // the hook in between. A change of "cheatmode" is not announced, as it does not pass through
    // here.
    if (ChangeHook hook = gChangeHook.load())
        hook(TString(key), TString(value));
}

void TSettings::EvaluateCheatMode() {
    const TString code = GetSetting("cheatcode");
    const TString key = GetSetting("encryptionkey");
    const TString computerId = GetSetting("computerid");
    const DeveloperCheck check = gDeveloperCheck.load();
    // The check runs only with both a code and a key; the computer id may be empty. A null check
    // leaves the mode off.
    const bool on = code.IsNotEmpty() && key.IsNotEmpty() && check && check(code, computerId, key);
    // Written directly, because SetSetting refuses this key.
    Put("cheatmode", on ? "1" : "0");
}

void TSettings::Clear() {
    TSettingsStore& store = Store();
    std::lock_guard<std::mutex> hold(store.lock);
    // The hook is not called for the values that vanish. "cheatmode" goes with them and is absent
    // until the next evaluation.
    store.values.clear();
    gKeyLackSaid.store(false);
}

void TSettings::SetChangeHook(ChangeHook hook) {
    gChangeHook.store(hook);
}

void TSettings::SetDeveloperCheck(DeveloperCheck check) {
    // The stored mode is not worked out again here; the new check counts from the next evaluation.
    gDeveloperCheck.store(check);
}

TString SavedDataKey() {
    const TString key = TSettings::GetSetting("encryptionkey");
    // The exchange tests and sets in one step, so of several threads that find no key only one
    // writes the line. While a key is present the flag is not touched.
    if (key.IsEmpty() && !gKeyLackSaid.exchange(true))
        WriteLog("ERROR: settings.xml gives no \"encryptionkey\": the player's data cannot be saved");
    return key;
}

bool GetSettingBool(const TString& key) {
    // Each nonzero number counts as on, "2" and "-1" included.
    return TSettings::GetSetting(key, TString()).ToInt(0) != 0;
}

namespace {

// Every setting the engine reads, by the name its readers ask or the platform's change hook knows
// (a source scan holds this list to the readers' names).
constexpr TSettingName kEngineSettings[] = {
    {"activex", ESettingKind::kText},
    {"alwaysallowwindowed", ESettingKind::kFlag},
    {"animreadoldscript", ESettingKind::kFlag},
    {"autoslow", ESettingKind::kFlag},
    {"brokenindexedverts", ESettingKind::kFlag},
    {"cheatcode", ESettingKind::kText},
    {"cheatmode", ESettingKind::kFlag},
    {"collectdxspecs", ESettingKind::kText},
    {"collectspecs", ESettingKind::kText},
    {"computerid", ESettingKind::kText},
    {"current_sprite_count", ESettingKind::kText},
    {"debugtextcalibration", ESettingKind::kFlag},
    {"disablealphatest", ESettingKind::kFlag},
    {"dumpdxspecs", ESettingKind::kText},
    {"dxbroken", ESettingKind::kText},
    {"encryption", ESettingKind::kText},
    {"encryptionkey", ESettingKind::kText},
    {"exepath", ESettingKind::kText},
    {"fixdrawsprite", ESettingKind::kFlag},
    {"flashmajorversion", ESettingKind::kText},
    {"gamename", ESettingKind::kText},
    {"getspecs", ESettingKind::kText},
    {"installkey", ESettingKind::kText},
    {"internalname", ESettingKind::kText},
    {"keepogguncompressed", ESettingKind::kFlag},
    {"kestrel", ESettingKind::kFlag},
    {"lpsonescript", ESettingKind::kFlag},
    {"memorymax", ESettingKind::kText},
    {"needshaders", ESettingKind::kFlag},
    {"noflipcenter", ESettingKind::kFlag},
    {"nojit", ESettingKind::kFlag},
    {"portalname", ESettingKind::kText},
    {"postmetrics", ESettingKind::kFlag},
    {"postmetricsid", ESettingKind::kText},
    {"postsettingsparam", ESettingKind::kText},
    {"programdir", ESettingKind::kText},
    {"publisher", ESettingKind::kText},
    {"qzgamehandle", ESettingKind::kText},
    {"shutdown", ESettingKind::kText},
    {"site", ESettingKind::kText},
    {"softwaretextureculling", ESettingKind::kFlag},
    {"specs", ESettingKind::kText},
    {"startupdir", ESettingKind::kText},
    {"stopdxspecs", ESettingKind::kText},
    {"stringtest", ESettingKind::kFlag},
    {"version", ESettingKind::kText},
    {"viewportscale", ESettingKind::kText},
    {"virtualvram", ESettingKind::kText},
    {"vsyncwinmode", ESettingKind::kFlag},
    {"warnondeadsound", ESettingKind::kFlag},
    {"windowtitle", ESettingKind::kText},
};

// Apart from the settings' own store, so a lookup of a name does not wait for readers of values.
struct TKnownSettings {
    std::mutex lock;
    std::map<std::string, ESettingKind> kinds;
};

TKnownSettings& Known() {
    // Built on first use from a constexpr list, so DeclareSettings may be called from static
    // initializers in whatever order they run.
    static TKnownSettings* known = [] {
        auto* made = new TKnownSettings;
        for (const TSettingName& name : kEngineSettings)
            made->kinds.emplace(name.key, name.kind);
        return made;
    }();
    return *known;
}

// A flag's text as GetSettingBool reads it whole: blanks, an optional sign and digits.
bool IsFlagText(std::string_view text) {
    // Text that is empty or all blanks passes as a flag.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return true;
    // Trims both ends: " +1 " has its first character at 1 and its last at 2, which leaves "+1",
    // and "1" once the sign is gone. "1.5" and "on" fail at a character that is no digit, and a
    // lone "-" fails as empty.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (text.front() == '-' || text.front() == '+')
        text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A value given in a form the reader does not read (an attribute, an element inside the
// setting's): its first, as the line names it; "" where the element holds only its text.
TString OtherForm(const TiXmlElement* setting) {
    // Attributes are looked at before inner elements, so a setting with both is described by its
    // attribute.
    if (const TiXmlAttribute* attribute = setting->FirstAttribute())
        return TString::Format("its attribute `%s`", attribute->Name());
    if (const TiXmlElement* inner = setting->FirstChildElement())
        return TString::Format("its element <%s>", inner->Value());
    return TString();
}

} // namespace

ESettingKind KnownSetting(const TString& key) {
    TKnownSettings& known = Known();
    std::lock_guard<std::mutex> hold(known.lock);
    // An unlisted name is an ordinary answer, kUnknown, and adds nothing to the table.
    const auto it = known.kinds.find(key.CStr());
    return it == known.kinds.end() ? ESettingKind::kUnknown : it->second;
}

bool DeclareSettings(const TSettingName* names, std::size_t count) {
    TKnownSettings& known = Known();
    std::lock_guard<std::mutex> hold(known.lock);
    // A name that is already known keeps its first kind, because emplace does not replace; a
    // declaration cannot change the kind of an engine setting.
    for (std::size_t i = 0; i < count; ++i)
        known.kinds.emplace(names[i].key, names[i].kind);
    // The constant result lets a call stand as the initializer of a global.
    return true;
}

void LoadSettingsFile(const TString& documentName) {
    // The first thread to ask becomes the main thread, index 0.
    GetThreadIndex();

    TXmlDocument document;
    if (!document.LoadFile(documentName)) {
        // A document that cannot be opened is passed over in silence; one that opens but does not
        // parse is reported with its place.
        if (document.Error() && document.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE)
            WriteLog(TString::FormatPrintf("ERROR: %s: %s (row %d, column %d); settings keep their defaults",
                                           documentName.CStr(), document.ErrorDesc(), document.ErrorRow(),
                                           document.ErrorCol()));
        return;
    }
    // Gives "cheatmode" a value even when the document names none of its inputs.
    TSettings::EvaluateCheatMode();

    // The name of the root element is not checked; its direct children are the settings.
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    // Names met in this document only, so replacing a value stored earlier from elsewhere brings
    // no warning.
    std::set<std::string> given;
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const TString key(child->Value());
        const TString value = ElementText(child);
        // Each replaces the one before, as the command line's pairs replace the file's.
        if (!given.insert(child->ValueStr()).second)
            WriteWarningOnce(TString::Format("Warning: %s is given more than once; the last counts",
                                             DescribeElement(TDataElement(child))));
        // Said before it is stored; "cheatmode" is refused with its own line.
        const ESettingKind kind = KnownSetting(key);
        // The tests form one chain, so a line gets at most one of these warnings: unknown name
        // first, then a wrong form, then a flag that is no number.
        if (kind == ESettingKind::kUnknown)
            WriteWarningOnce(TString::Format("Warning: %s: no setting <%s> is read by the game or the engine; "
                                             "its text \"%s\" changes nothing",
                                             DescribeElement(TDataElement(child)), key, value));
        else if (const TString form = OtherForm(child); form.IsNotEmpty() && key != "cheatmode")
            WarnDataElement(TDataElement(child),
                            TString::Format("a setting is the text inside its element, not %s; it reads %s", form,
                                            kind == ESettingKind::kFlag
                                                ? TString(value.ToInt(0) != 0 ? "as on" : "as off")
                                                : TString::Format("\"%s\"", value)));
        else if (kind == ESettingKind::kFlag && !IsFlagText(value.CStr()) && key != "cheatmode")
            WriteWarningOnce(TString::Format("Warning: %s is \"%s\", which is no flag (a whole number, 0 for off); "
                                             "it reads as %s",
                                             DescribeElement(TDataElement(child)), value,
                                             value.ToInt(0) != 0 ? "on" : "off"));
        // Reached whatever was warned about, unknown names included, so GetSetting can still
        // return them.
        TSettings::SetSetting(key, value);
    }
}

void StoreCommandLineOptions(const TString& commandLine) {
    const std::string_view line = commandLine.CStr();
    // The first "options=" counts. From "game options=a=1&b=2 full" the list becomes "a=1&b=2", as
    // it ends at the first space or at the end of the line.
    const std::size_t at = line.find("options=");
    if (at == std::string_view::npos)
        return;
    std::string_view list = line.substr(at + 8);
    list = list.substr(0, list.find(' '));

    std::size_t pos = 0;
    while (pos < list.size()) {
        // For "a=1&b=2" the first round finds "=" at 1 and "&" at 3 and stores a as 1; pos moves
        // to 4 and the second round stores b as 2. A rest without "=" ends the loop and is
        // dropped.
        const std::size_t equals = list.find('=', pos);
        if (equals == std::string_view::npos)
            break;
        // The search starts behind the "=", so a value may contain further ones: "k=a=b" stores
        // "a=b" under k.
        const std::size_t amp = list.find('&', equals + 1);
        const std::size_t end = amp == std::string_view::npos ? list.size() : amp;
        const std::string_view key = list.substr(pos, equals - pos);
        const std::string_view value = list.substr(equals + 1, end - equals - 1);
        // The lengths are passed along because these views point into the command line and have no
        // NUL at their ends.
        TSettings::SetSetting(TString(key.data(), static_cast<int>(key.size())),
                              TString(value.data(), static_cast<int>(value.size())));
        if (amp == std::string_view::npos)
            break;
        pos = amp + 1;
    }
}

} // namespace OC50
