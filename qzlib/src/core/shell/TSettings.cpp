#include "core/shell/TSettings.h"

#include "core/shell/developer_check.h"

#include "core/foundation/TThread.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/file_helpers.h"
#include "core/foundation/log.h"

#include <atomic>
#include <map>
#include <mutex>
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
    static TSettingsStore* store = new TSettingsStore;
    return *store;
}

std::atomic<TSettings::ChangeHook> gChangeHook{nullptr};
std::atomic<TSettings::DeveloperCheck> gDeveloperCheck{&CheckDeveloperCode};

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

[[maybe_unused]] const bool gFileLookupInstalled = (SetFileSettingLookup(&LookupForFiles), true);

void Put(const TString& key, const TString& value) {
    TSettingsStore& store = Store();
    std::lock_guard<std::mutex> hold(store.lock);
    store.values[key] = value;
}

} // namespace

TString TSettings::GetSetting(const TString& key, const TString& defaultValue) {
    TString value;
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
    Put(key, value);
    if (key == "encryptionkey" || key == "cheatcode" || key == "computerid")
        EvaluateCheatMode();
    if (ChangeHook hook = gChangeHook.load())
        hook(TString(key), TString(value));
}

void TSettings::EvaluateCheatMode() {
    const TString code = GetSetting("cheatcode");
    const TString key = GetSetting("encryptionkey");
    const TString computerId = GetSetting("computerid");
    const DeveloperCheck check = gDeveloperCheck.load();
    const bool on = code.IsNotEmpty() && key.IsNotEmpty() && check && check(code, computerId, key);
    Put("cheatmode", on ? "1" : "0");
}

void TSettings::Clear() {
    TSettingsStore& store = Store();
    std::lock_guard<std::mutex> hold(store.lock);
    store.values.clear();
}

void TSettings::SetChangeHook(ChangeHook hook) {
    gChangeHook.store(hook);
}

void TSettings::SetDeveloperCheck(DeveloperCheck check) {
    gDeveloperCheck.store(check);
}

bool GetSettingBool(const TString& key) {
    return TSettings::GetSetting(key, TString()).ToInt(0) != 0;
}

void LoadSettingsFile(const TString& documentName) {
    // The first thread to ask becomes the main thread, index 0.
    GetThreadIndex();

    TXmlDocument document;
    if (!document.LoadFile(documentName)) {
        if (document.Error() && document.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE)
            WriteLog(TString::FormatPrintf("ERROR: %s: %s (row %d, column %d); settings keep their defaults",
                                           documentName.CStr(), document.ErrorDesc(), document.ErrorRow(),
                                           document.ErrorCol()));
        return;
    }
    TSettings::EvaluateCheatMode();

    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* text = child->GetText();
        TSettings::SetSetting(child->Value(), text ? text : "");
    }
}

void StoreCommandLineOptions(const TString& commandLine) {
    const std::string_view line = commandLine.CStr();
    const std::size_t at = line.find("options=");
    if (at == std::string_view::npos)
        return;
    std::string_view list = line.substr(at + 8);
    list = list.substr(0, list.find(' '));

    std::size_t pos = 0;
    while (pos < list.size()) {
        const std::size_t equals = list.find('=', pos);
        if (equals == std::string_view::npos)
            break;
        const std::size_t amp = list.find('&', equals + 1);
        const std::size_t end = amp == std::string_view::npos ? list.size() : amp;
        const std::string_view key = list.substr(pos, equals - pos);
        const std::string_view value = list.substr(equals + 1, end - equals - 1);
        TSettings::SetSetting(TString(key.data(), static_cast<int>(key.size())),
                              TString(value.data(), static_cast<int>(value.size())));
        if (amp == std::string_view::npos)
            break;
        pos = amp + 1;
    }
}

} // namespace OC50
