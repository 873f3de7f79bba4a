/*
 * Keeps the table from virtual names to byte locations, fills it from folders, and resolves names
 * against it. InitFileSystem reads the manifest into the exclusion list first, because the folder
 * scan consults that list for each entry it meets. ResolveFilePath looks in the table before it
 * tries raw paths and prefixes, and adds the prefixed names it resolves. Keys must be lower-case
 * with '/' throughout, since lookups compare them exactly. The table, the exclusion list and the
 * folder settings each have their own lock, and the exclusion lock is taken while the map's is
 * held.
 */
#include "core/foundation/file_map.h"

#include "core/foundation/TDirectoryIterator.h"
#include "core/foundation/TDiskFileData.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/asset_packs.h"
#include "core/foundation/file_helpers.h"
#include "platform/os/os_files.h"
#include "platform/os/os_folders.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace OC50 {
namespace {

// Process-wide state. Made on first use and never destroyed: file operations may run from
// other threads and static destructors until the process ends.
struct FileSystemState {
    // Guards `map`. It is taken again by the same thread when InitFileSystem calls
    // ScanAssetDirectory, so it has to stay recursive.
    TMutex mapLock;
    TFileMap map;
    TMutex excludeLock;
    std::set<TString> excluded;
    // Guards the three folder names and also `kestrel`.
    TMutex folderLock;
    TString userFolder;
    TString commonFolder;
    TString desktopFolder;
    bool kestrel = false;
};

FileSystemState& State() {
    // Only the pointer is static, so no destructor runs at exit. The language makes its first
    // initialisation safe between threads.
    static FileSystemState* state = new FileSystemState;
    return *state;
}

// A manifest this large is not a manifest.
constexpr long kManifestLimit = 100000;

TString FromStd(const std::string& s) { return TString(s.c_str(), static_cast<int>(s.size())); }

// The Windows separator reads as '/'.
std::string Slashes(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// Changes ASCII letters alone, so UTF-8 bytes stay intact and the length stays the same.
// ResolveFilePath relies on that when it tests a prefix in the lowered text and cuts at the same
// offset in the original.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The key form of a name: '/' separators, ASCII letters lowered.
TString KeyOf(const TString& name) { return FromStd(Lower(Slashes(ToStdString(name)))); }

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether a relative path climbs out of its folder.
bool HasParentPart(const std::string& path) {
    // Looks for ".." as a whole part: "a/../b" is caught, "a..b" is not.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

TString StoredFolder(const TString& folder) {
    std::string s = Slashes(ToStdString(folder));
    // The size test keeps a lone "/" from being stripped to an empty name, which would mean that
    // no folder is set.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return FromStd(s);
}

TString GetFolder(TString FileSystemState::*field) {
    FileSystemState& st = State();
    TMutexLock lock(&st.folderLock);
    // The result is formed before the lock is released, so a SetFolder on another thread cannot
    // change the string halfway.
    return st.*field;
}

void SetFolder(TString FileSystemState::*field, const TString& folder) {
    FileSystemState& st = State();
    TMutexLock lock(&st.folderLock);
    st.*field = StoredFolder(folder);
}

// A "user:", "common:" or "desktop:" name: folder + "/" + the rest, entered in the map so a
// name resolved for writing stays known.
TFileMapValue ResolvePrefixed(const TString& key, const std::string& rest, const TString& folder,
                              bool mustExist) {
    // An empty folder would turn the name into a path from the file-system root; a ".." would
    // leave the folder.
    if (folder.IsEmpty() || rest.empty() || HasParentPart(rest))
        return TFileMapValue();
    // The path keeps the letter case of `rest` while the key is lowered. After "user:Save.txt" has
    // been resolved, "user:save.txt" finds that entry and gets the same path.
    const TString path = folder + TString("/") + FromStd(rest);
    // Asks for reading and writing, so a file that can only be read fails here. Without
    // `mustExist` the path is not tested, which lets a file about to be created resolve.
    if (mustExist && !PathAccessible(path, AccessReadWrite))
        return TFileMapValue();
    const TFileMapValue value = TFileMapValue::Disk(path);
    // Set takes no lock itself; ResolveFilePath already holds the map's.
    State().map.Set(key, value);
    return value;
}

// Enters one folder and, by recursion, those below it. `ancestors` holds the chain from the scan's
// root to here, not every folder visited, so two links to one folder are both scanned, while a
// link back to a parent is stopped.
void ScanFolder(const TString& folder, const TString& prefix, std::vector<qzos::FileId>& ancestors) {
    // Folders reached again through a symbolic link would never end.
    qzos::FileId id;
    // A folder that cannot be identified, such as a missing one, adds nothing.
    if (!qzos::GetFileId(ToStdString(folder), &id))
        return;
    for (const qzos::FileId& seen : ancestors)
        if (seen == id)
            return;
    ancestors.push_back(id);

    FileSystemState& st = State();
    // Comes before the loop because Set replaces: a loose file found below takes over any entry
    // its key already has.
    OpenAssetPacks(folder, st.map);

    const std::string lowerPrefix = Lower(ToStdString(prefix));
    std::string stem;
    // Without a prefix, the key is derived from the real path less its first seven characters,
    // "assets/": "assets/fx" gives the stem "fx/", and "assets" itself gives none. With a prefix
    // the stem stays empty, because the recursion lengthens the prefix instead, from "user:" to
    // "user:save/".
    if (prefix.IsEmpty()) {
        stem = Lower(ToStdString(folder));
        stem = StartsWith(stem, "assets") ? (stem.size() > 7 ? stem.substr(7) : std::string()) : stem;
        if (!stem.empty())
            stem += '/';
    }

    TDirectoryIterator entries(folder);
    TString name;
    bool isFolder = false;
    while (entries.Next(&name, &isFolder)) {
        const std::string real = ToStdString(name);
        // Such a name could never be asked for: names read '\' as '/'.
        if (real.find('\\') != std::string::npos)
            continue;
        const std::string lower = Lower(real);
        // Tested for folders as well as files, so excluding "fx" skips that folder with everything
        // below it, its packs included.
        const TString key = FromStd(lowerPrefix + stem + lower);
        if (!IsNotExcluded(key))
            continue;
        // Built from the name as the disk has it, because the lowered key might not open on a
        // case-sensitive system.
        const TString path = folder + TString("/") + name;
        if (isFolder) {
            if (lower == ".svn" || lower == ".cvs")
                continue;
            // An empty prefix must stay empty, so that the next level works out its stem from
            // `path`.
            ScanFolder(path, prefix.IsEmpty() ? TString() : FromStd(lowerPrefix + lower + "/"), ancestors);
        } else {
            st.map.Set(key, TFileMapValue::Disk(path));
        }
    }
    // Matches the push above. The early returns all come before that push, so the chain stays
    // balanced.
    ancestors.pop_back();
}

// Opens the real path directly, as the table is not filled yet. A missing, empty or oversized
// manifest leaves the exclusion list as it was.
void ReadManifest(const char* fileName) {
    TDiskFileData file;
    if (!file.OpenPath(fileName, FileModeRead))
        return;
    file.Seek(0, FileSeekEnd);
    const long size = file.Tell();
    file.Seek(0, FileSeekStart);
    if (size <= 0 || size >= kManifestLimit)
        return;
    std::vector<char> text(static_cast<std::size_t>(size) + 1, '\0');
    const unsigned got = file.Read(text.data(), static_cast<unsigned>(size));
    // Ends the text at what was really read, which may be less than the measured size.
    text[got] = '\0';
    ParseManifest(text.data());
}

} // namespace

TFileMapValue TFileMapValue::Disk(const TString& path) {
    TFileMapValue v;
    v.kind = Kind::Disk;
    v.path = path;
    return v;
}

TFileMapValue TFileMapValue::Memory(const void* address, std::uint32_t length) {
    TFileMapValue v;
    v.kind = Kind::Memory;
    v.address = address;
    v.length = length;
    return v;
}

TFileMapValue TFileMapValue::ContainerEntry(int container, std::int64_t offset, std::int64_t length) {
    TFileMapValue v;
    v.kind = Kind::Container;
    v.container = container;
    v.offset = offset;
    v.length = length;
    return v;
}

// An empty value counts as not found in ResolveFilePath. A memory block of length zero is not
// empty as long as it has an address, and container index 0 is valid.
bool TFileMapValue::IsEmpty() const {
    switch (kind) {
    case Kind::None:
        return true;
    case Kind::Disk:
        return path.IsEmpty();
    case Kind::Memory:
        return address == nullptr;
    case Kind::Container:
        return container < 0;
    }
    return true;
}

TString TFileMapValue::Describe() const {
    // Room enough for the numeric forms: even three numbers of full width with their signs stay
    // below 60 characters. A path is returned directly and does not pass through here.
    char text[96];
    switch (kind) {
    case Kind::None:
        return TString();
    case Kind::Disk:
        return path;
    case Kind::Memory:
        std::snprintf(text, sizeof text, "&%lu,%lu",
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address)),
                      static_cast<unsigned long>(length));
        return TString(text);
    case Kind::Container:
        std::snprintf(text, sizeof text, "@%d:%lld,%lld", container, static_cast<long long>(offset),
                      static_cast<long long>(length));
        return TString(text);
    }
    return TString();
}

void TFileMap::Set(const TString& name, const TFileMapValue& value) { m_table[KeyOf(name)] = value; }

// Does not lower the key, so "FX/a.lua" would miss "fx/a.lua". The pointer leads into the table:
// hold the map's lock while using it, and drop it once the table is cleared.
const TFileMapValue* TFileMap::Find(const TString& key) const {
    const auto it = m_table.find(key);
    return it == m_table.end() ? nullptr : &it->second;
}

TFileMap& GetFileMap() { return State().map; }

TMutex& GetFileMapLock() { return State().mapLock; }

void SetUserDataFolder(const TString& folder) { SetFolder(&FileSystemState::userFolder, folder); }
void SetCommonDataFolder(const TString& folder) { SetFolder(&FileSystemState::commonFolder, folder); }
void SetDesktopFolder(const TString& folder) { SetFolder(&FileSystemState::desktopFolder, folder); }
TString GetUserDataFolder() { return GetFolder(&FileSystemState::userFolder); }
TString GetCommonDataFolder() { return GetFolder(&FileSystemState::commonFolder); }
TString GetDesktopFolder() { return GetFolder(&FileSystemState::desktopFolder); }

TString GetAssetFolderPath() {
    std::string folder = qzos::CurrentFolder();
    if (folder.empty()) return TString();
    if (folder.back() != '/') folder += '/';
    folder += "assets/";
    return TString(folder.c_str(), static_cast<int>(folder.size()));
}

void SetKestrelMode(bool on) {
    TMutexLock lock(&State().folderLock);
    State().kestrel = on;
}

bool IsKestrelMode() {
    TMutexLock lock(&State().folderLock);
    return State().kestrel;
}

namespace {

bool IsEmbeddedMode() {
    TString value;
    // An absent setting, or any text other than exactly "1", means not embedded.
    return GetFileSetting("activex", &value) && std::strcmp(value.CStr(), "1") == 0;
}

} // namespace

void InitFileSystem() {
    FileSystemState& st = State();
    // Must come before the scans, as names excluded later would already be in the table. The mode
    // is read here, so SetKestrelMode has to be called earlier.
    ReadManifest(IsKestrelMode() ? "kestrel.txt" : "final.txt");

    TMutexLock lock(&st.mapLock);
    // The folder is given as a relative name, so the disk paths entered begin with "assets/" and
    // depend on the working folder.
    ScanAssetDirectory(TString("assets"), TString());
    if (!IsEmbeddedMode()) {
        const TString user = GetUserDataFolder();
        if (user.IsNotEmpty())
            ScanAssetDirectory(user, TString("user:"));
        const TString common = GetCommonDataFolder();
        if (common.IsNotEmpty())
            ScanAssetDirectory(common, TString("common:"));
    }
}

void ShutdownFileSystem() {
    FileSystemState& st = State();
    TMutexLock lock(&st.mapLock);
    st.map.Clear();
}

// Goes round again only to strip "assets/", and each turn shortens the text by seven characters,
// so it ends. `text` keeps the caller's letter case for real paths, while `lower` serves for keys
// and prefix tests. The answer is a copy, usable after the lock is released.
TFileMapValue ResolveFilePath(TString name, bool mustExist) {
    FileSystemState& st = State();
    std::string text = Slashes(ToStdString(name));
    TMutexLock lock(&st.mapLock);
    for (;;) {
        const std::string lower = Lower(text);
        const TString key = FromStd(lower);
        // Comes before the exclusion test, so a registered memory block resolves even under an
        // excluded name. Empty entries are passed over as if absent.
        if (const TFileMapValue* found = st.map.Find(key); found && !found->IsEmpty())
            return *found;

        // A raw path, never entered in the map. Its letter case is kept: Linux names are
        // case-sensitive.
        if (StartsWith(text, "::")) {
            const TString raw = FromStd(text.substr(2));
            if (raw.IsNotEmpty() && PathAccessible(raw, AccessRead))
                return TFileMapValue::Disk(raw);
            return TFileMapValue();
        }
        // Excluded names are refused only with `mustExist`; without it a prefixed name still
        // resolves, for instance for writing.
        if (mustExist && !IsNotExcluded(key))
            return TFileMapValue();

        if (StartsWith(lower, "user:"))
            return ResolvePrefixed(key, text.substr(5), GetUserDataFolder(), mustExist);
        if (StartsWith(lower, "common:"))
            return ResolvePrefixed(key, text.substr(7), GetCommonDataFolder(), mustExist);
        if (StartsWith(lower, "desktop:"))
            return ResolvePrefixed(key, text.substr(8), GetDesktopFolder(), mustExist);
        // "assets/name" is the asset name "name", resolved again without the must-exist rule.
        if (StartsWith(lower, "assets/")) {
            // "assets/FX/a.lua" becomes "FX/a.lua" and is then found under the key "fx/a.lua".
            text = text.substr(7);
            mustExist = false;
            continue;
        }
        return TFileMapValue();
    }
}

void RegisterMemoryFile(const TString& name, const void* address, unsigned length) {
    FileSystemState& st = State();
    TMutexLock lock(&st.mapLock);
    // Replaces any entry of that name, so a block registered after the scan hides the file on
    // disk. A null address makes an entry that lookups treat as absent.
    st.map.Set(name, TFileMapValue::Memory(address, length));
}

// Keeps no state between calls: the last answered name is the position. The walk therefore goes on
// correctly even if entries were added, or that name removed, in the meantime.
bool NextFileInDirectory(TString folder, TString* name, bool recursive) {
    if (!name)
        return false;
    FileSystemState& st = State();
    const std::string dir = Lower(Slashes(ToStdString(folder)));
    TMutexLock lock(&st.mapLock);
    const TFileMap::Table& table = st.map.Entries();
    const TString from = name->IsEmpty() ? FromStd(dir) : *name;
    // Gives the first key not below `from`. If that is the name answered last time it is stepped
    // over; if that name is gone, this is already its successor.
    auto it = table.lower_bound(from);
    if (it != table.end() && it->first == *name)
        ++it;
    if (!recursive) {
        for (; it != table.end(); ++it) {
            // The text after the folder and one character more must hold no further '/'.
            const char* key = it->first.CStr();
            // For "fx", the key "fx/a.lua" leaves "a.lua" and is taken, while "fx/sub/b.lua"
            // leaves "sub/b.lua" and is passed over. The extra character allows for the '/'
            // missing from the folder's name; its lead byte gives its UTF-8 length, so the search
            // starts on a whole character.
            const std::size_t len = static_cast<std::size_t>(it->first.ByteLength());
            std::size_t skip = dir.size();
            if (skip < len) {
                const unsigned char lead = static_cast<unsigned char>(key[skip]);
                skip += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            }
            if (skip >= len || std::strchr(key + skip, '/') == nullptr)
                break;
        }
    }
    if (it == table.end())
        return false;
    // The loop above may run past the folder's keys, so the prefix is checked afterwards. Keys are
    // sorted, and the first one outside the folder ends the walk.
    if (std::strncmp(it->first.CStr(), dir.c_str(), dir.size()) != 0)
        return false;
    *name = it->first;
    return true;
}

void ScanAssetDirectory(const TString& folder, const TString& prefix) {
    TMutexLock lock(&State().mapLock);
    std::vector<qzos::FileId> ancestors;
    // The folder is normalised first, because ScanFolder adds its own '/' and measures the
    // "assets" stem without a trailing one.
    ScanFolder(StoredFolder(folder), prefix, ancestors);
}

// Words are separated by white space, so a name containing a space cannot be listed. New words add
// to the list already there; "a -* b" leaves only "b" excluded.
void ParseManifest(const char* text) {
    if (!text)
        return;
    FileSystemState& st = State();
    TMutexLock lock(&st.excludeLock);
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        // Only white space was left, and the outer loop now sees the terminator.
        if (p == start)
            continue;
        const std::string word(start, static_cast<std::size_t>(p - start));
        if (word == "-*")
            st.excluded.clear();
        else
            st.excluded.insert(FromStd(Lower(Slashes(word))));
    }
}

bool IsNotExcluded(const TString& name) {
    FileSystemState& st = State();
    TMutexLock lock(&st.excludeLock);
    // An exact comparison: the name must already be in key form, as the words of the manifest were
    // stored.
    return st.excluded.find(name) == st.excluded.end();
}

} // namespace OC50
