/*
 * Settles the user, common and desktop folders in the platform data, then applies the command
 * line's working folder and publishes the outcome as settings. SetupDirectories drives the rest:
 * GetSpecialFolder asks the platform for each path, and WithoutFinalSlash trims the two data
 * folders. The settings come last because a successful switch still changes the asset folder.
 */
#include "core/shell/setup_directories.h"

#include "core/foundation/file_helpers.h"
#include "core/foundation/file_map.h"
#include "core/shell/TDllCollateHandler.h"
#include "core/foundation/log.h"
#include "core/shell/TPlatformData.h"
#include "core/shell/TSettings.h"
#include "platform/os/os_folders.h"

#include <string_view>

namespace OC50 {

namespace {

TString WithoutFinalSlash(const TString& folder) {
    const int bytes = folder.ByteLength();
    // A lone "/" is kept, since cutting it would leave an empty path; "/data/" becomes "/data".
    if (bytes > 1 && (folder.CStr()[bytes - 1] == '/' || folder.CStr()[bytes - 1] == '\\'))
        return TString(folder.CStr(), bytes - 1);
    return folder;
}

} // namespace

TString GetSpecialFolder(int kind, const TString& gameName) {
    // Linux paths outgrow the 260 bytes of other systems.
    char buffer[4096];
    const int result = kind == kFolderDesktop
                           ? GetDesktopFolderPath(buffer, sizeof buffer)
                           : GetDataFolderPath(kind == kFolderCommonData, gameName.CStr(), buffer, sizeof buffer);
    return result == 0 ? TString(buffer) : TString();
}

TString GetWorkingFolderSwitch(const TString& commandLine, bool* found) {
    const std::string_view line = commandLine.CStr();
    const std::size_t at = line.find("-wd=");
    if (found)
        *found = at != std::string_view::npos;
    if (at == std::string_view::npos)
        return TString();
    // The text -wd="My Games" -x gives My Games, while without the quotes it would end at My. When
    // the closing quote or the blank is missing, find answers npos and the value runs to the end
    // of the line.
    std::string_view value = line.substr(at + 4);
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        value = value.substr(0, value.find('"'));
    } else {
        value = value.substr(0, value.find(' '));
    }
    return TString(value.data(), static_cast<int>(value.size()));
}

void SetupDirectories(TPlatformData* data, const TString& gameName) {
    if (!data)
        return;
    // An embedded run without the portal host switch keeps the folders already in the platform
    // data; they are still trimmed and stored below.
    if (!data->IsEmbedded() || HasPortalHostSwitch()) {
        const TString user = GetSpecialFolder(kFolderUserData, gameName);
        data->SetUserDataFolder(user);
        const TString common = GetSpecialFolder(kFolderCommonData, gameName);
        // Common and desktop fall back to the user folder. If that is empty too, start-up goes on
        // with empty paths and a log line.
        data->SetCommonDataFolder(common.IsEmpty() ? user : common);
        const TString desktop = GetSpecialFolder(kFolderDesktop, gameName);
        data->SetDesktopFolder(desktop.IsEmpty() ? user : desktop);
        if (user.IsEmpty())
            WriteLog(TString("ERROR: No user data folder: player data cannot be saved."));
        else if (!PathAccessible(user, AccessReadWrite))
            WriteLog(TString::FormatPrintf("ERROR: User data folder %s is not writable.", user.CStr()));
    }
    data->SetUserDataFolder(WithoutFinalSlash(data->GetUserDataFolder()));
    data->SetCommonDataFolder(WithoutFinalSlash(data->GetCommonDataFolder()));

    bool switchGiven = false;
    const TString folder = GetWorkingFolderSwitch(TPlatformData::CommandLine(), &switchGiven);
    // The flag tells a bare "-wd=" from an absent switch, as both give an empty folder.
    if (switchGiven) {
        WriteLog(TString::FormatPrintf("Switching current directory to: %s", folder.CStr()));
        if (!qzos::SetCurrentFolder(folder.CStr())) {
            WriteLog(TString::FormatPrintf("ERROR: Current directory not switched: %s is no folder.", folder.CStr()));
        } else {
            // The asset folder moves with the working folder; so does the locale module in it.
            data->SetAssetFolder(GetAssetFolderPath());
            TDllCollateHandler::Install();
        }
    }

    TSettings::SetSetting("userdata", data->GetUserDataFolder());
    TSettings::SetSetting("commondata", data->GetCommonDataFolder());
    TSettings::SetSetting("workingdir", data->GetAssetFolder());
}

} // namespace OC50
