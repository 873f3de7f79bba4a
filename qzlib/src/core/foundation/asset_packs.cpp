#include "core/foundation/asset_packs.h"

#include "core/foundation/TDirectoryIterator.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TFileMapHandler.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/file_map.h"
#include "core/foundation/log.h"

#include "platform/os/os_files.h"

#include <algorithm>
#include <cstring>

namespace OC50 {

namespace {

// The list and its lock live until the process ends: flat files read the mappings without
// a lock, from any thread, for the whole run.
struct TAssetPackList {
    TMutex lock;
    std::vector<TFileMapHandler> handlers;
    // Mappings of containers read again: a flat file opened before may still be reading one,
    // so they stay mapped.
    std::vector<TFileMapHandler> retired;
};

TAssetPackList& Packs() {
    static TAssetPackList* list = new TAssetPackList;
    return *list;
}

bool ReadBytes(TFile& file, void* buffer, unsigned size) {
    return file.Read(buffer, size) == size;
}

bool ReadInt32(TFile& file, std::int32_t* value) {
    unsigned char b[4];
    if (!ReadBytes(file, b, 4))
        return false;
    const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    *value = static_cast<std::int32_t>(u);
    return true;
}

// The scan hands every folder it lists to OpenAssetPacks; only the asset folder's root holds
// containers, so a container-like file anywhere else (a user folder included) stays a plain file.
bool IsAssetRoot(const TString& folder) {
    qzos::FileId id;
    qzos::FileId root;
    return qzos::GetFileId(folder.CStr(), &id) && qzos::GetFileId("assets", &root) && id == root;
}

// An entry under a data-folder prefix would shadow the player's own file of that name, and a
// save to it would go nowhere.
bool NamesADataFolder(const TString& name) {
    const TStringFlags atStart(TStringFlags::IgnoreCase | TStringFlags::AtStartOnly);
    for (const char* prefix : {"user:", "common:", "desktop:", "::"})
        if (name.Find(TString(prefix), atStart, 0) == 0)
            return true;
    return false;
}

} // namespace

TAssetPackCheck ReadAssetPackDirectory(TFile& file, std::int64_t fileSize, std::vector<TAssetPackEntry>* entries,
                                       TString* problem) {
    entries->clear();
    char magic[4] = {'X', 'X', 'X', 'X'};
    if (!ReadBytes(file, magic, 4) || std::memcmp(magic, "QZPK", 4) != 0)
        return TAssetPackCheck::NotAContainer;

    std::int32_t count = 0;
    if (!ReadInt32(file, &count)) {
        *problem = "directory cut short";
        return TAssetPackCheck::Damaged;
    }
    if (count <= 0)
        return TAssetPackCheck::Ok;
    // Each entry takes at least nine bytes, so a count the file cannot hold is a lie; refusing
    // it here also keeps a damaged count from reserving memory.
    if (fileSize < 8 || count > (fileSize - 8) / 9) {
        *problem = "entry count larger than the file";
        return TAssetPackCheck::Damaged;
    }

    std::vector<TAssetPackEntry> found;
    found.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char nameLength = 0;
        char name[256];
        std::int32_t offset = 0;
        std::int32_t length = 0;
        if (!ReadBytes(file, &nameLength, 1) || !ReadBytes(file, name, nameLength) || !ReadInt32(file, &offset) ||
            !ReadInt32(file, &length)) {
            *problem = "directory cut short";
            return TAssetPackCheck::Damaged;
        }
        name[nameLength] = '\0';
        if (offset < 0 || length < 0 || offset > fileSize || length > fileSize - offset) {
            *problem = TString("entry ") + TString(name) + " lies outside the file";
            return TAssetPackCheck::Damaged;
        }
        if (name[0] == '\0')
            continue;
        found.push_back(TAssetPackEntry{TString(name), offset, length});
    }
    *entries = std::move(found);
    return TAssetPackCheck::Ok;
}

void OpenAssetPacks(const TString& folder, TFileMap& map) {
    if (!IsAssetRoot(folder))
        return;
    std::vector<TString> names;
    TDirectoryIterator files(folder);
    TString name;
    while (files.Next(&name, nullptr))
        if (name.Find(TString(".qzp")) >= 0)
            names.push_back(name);
    std::sort(names.begin(), names.end());
    for (const TString& pack : names)
        OpenAssetPack(map, TString("::assets/") + pack);
}

void OpenAssetPack(TFileMap& map, const TString& path) {
    // The map's lock comes first, also when called outside a scan.
    TMutexLock mapLock(&GetFileMapLock());
    TMutexLock listLock(&GetAssetPackLock());
    TAssetPackList& packs = Packs();

    std::size_t index = packs.handlers.size();
    for (std::size_t i = 0; i < packs.handlers.size(); ++i) {
        if (packs.handlers[i].GetPath() == path) {
            index = i;
            if (packs.handlers[i].GetData())
                packs.retired.push_back(packs.handlers[i]);
            packs.handlers[i].Close();
            break;
        }
    }

    TFile file;
    if (!file.Open(path, FileModeRead))
        return;
    const long size = file.GetSize();
    std::vector<TAssetPackEntry> entries;
    TString problem;
    switch (ReadAssetPackDirectory(file, size, &entries, &problem)) {
    case TAssetPackCheck::Ok:
        break;
    case TAssetPackCheck::NotAContainer:
        return;
    case TAssetPackCheck::Damaged:
        WriteLog(TString("ERROR: Damaged flat file ") + path + ": " + problem);
        return;
    }
    file.Close();

    for (const TAssetPackEntry& entry : entries) {
        if (NamesADataFolder(entry.name)) {
            WriteLog(TString("Warning: Flat file ") + path + ": entry " + entry.name + " names a data folder; left out");
            continue;
        }
        map.Set(entry.name, TFileMapValue::ContainerEntry(static_cast<int>(index), entry.offset, entry.length));
    }

    // The entries were checked against the size seen through the file; a mapping of another
    // size (the file changed in between) could put them past its end.
    TFileMapHandler handler;
    if (!handler.Open(path) || handler.GetSize() != static_cast<std::size_t>(size)) {
        handler.Close();
        WriteLog(TString("Failed to open flat file ") + path);
    }

    if (index == packs.handlers.size())
        packs.handlers.push_back(handler);
    else
        packs.handlers[index] = handler;
}

TMutex& GetAssetPackLock() {
    return Packs().lock;
}

bool GetAssetPackBytes(int index, const std::uint8_t** start, std::size_t* size) {
    TMutexLock lock(&GetAssetPackLock());
    TAssetPackList& packs = Packs();
    if (index < 0 || static_cast<std::size_t>(index) >= packs.handlers.size())
        return false;
    const TFileMapHandler& handler = packs.handlers[static_cast<std::size_t>(index)];
    if (!handler.GetData())
        return false;
    *start = handler.GetData();
    *size = handler.GetSize();
    return true;
}

int GetAssetPackCount() {
    TMutexLock lock(&GetAssetPackLock());
    return static_cast<int>(Packs().handlers.size());
}

} // namespace OC50
