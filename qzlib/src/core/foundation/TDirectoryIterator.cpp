/*
 * Wraps the platform's folder reader, held in a struct defined only here, so that the header needs
 * no platform include; constructor and restart both go through Reopen, and Next pulls entries
 * until one suits the caller.
 */
#include "core/foundation/TDirectoryIterator.h"

#include "platform/os/os_files.h"

#include <string>

namespace OC50 {

struct TDirectoryIteratorData {
    qzos::FolderReader reader;
};

TDirectoryIterator::TDirectoryIterator(const TString& folder)
    : m_data(std::make_unique<TDirectoryIteratorData>()) {
    Reopen(folder);
}

TDirectoryIterator::~TDirectoryIterator() = default;

void TDirectoryIterator::Reopen(const TString& folder) {
    // Closing comes before the empty test, so an empty path also ends the listing that was
    // running.
    m_data->reader.Close();
    if (folder.IsEmpty())
        return;
    std::string path(folder.CStr(), static_cast<std::size_t>(folder.ByteLength()));
    // "assets/" and "assets" list the same folder; a Windows separator is read as '/'.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    m_data->reader.Open(path);
}

bool TDirectoryIterator::Next(TString* name, bool* isFolder) {
    std::string entry;
    bool folder = false;
    while (m_data->reader.Next(&entry, &folder)) {
        // With no flag to fill, the caller could not tell a folder from a file.
        if (folder && !isFolder)
            continue;
        if (name)
            *name = TString(entry.c_str(), static_cast<int>(entry.size()));
        if (isFolder)
            *isFolder = folder;
        return true;
    }
    return false;
}

} // namespace OC50
