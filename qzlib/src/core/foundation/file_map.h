#pragma once

// The virtual file system: one table from lower-case virtual names to where the bytes are,
// filled at start-up from the asset folder, the user and common data folders and the packed
// containers, and grown by memory registrations and prefixed resolutions.
//
// Virtual names: a path below the asset folder ("fx/mood_up.lua"), "user:", "common:" and
// "desktop:" names below those folders, "::" followed by a raw path, and "buffer:" (the file API).
// A reverse solidus in a name is read as '/'.

#include "core/foundation/TString.h"

#include <cstdint>
#include <map>

namespace OC50 {

class TMutex;

// Where a virtual name's bytes are. Tagged rather than encoded in text, so that no real path
// can be mistaken for a memory block or a container entry.
struct TFileMapValue {
    enum class Kind : std::uint8_t {
        None,      // nothing: the name does not resolve
        Disk,      // a file on disk; `path` in its real letter case
        Memory,    // a block registered with RegisterMemoryFile
        Container, // an entry of a packed container
    };

    Kind kind = Kind::None;
    TString path;                   // Disk
    const void* address = nullptr;  // Memory: first byte (not owned)
    std::int64_t length = 0;        // Memory and Container: size in bytes
    int container = -1;             // Container: index in the container list
    std::int64_t offset = 0;        // Container: first byte, from the start of the container file

    static TFileMapValue Disk(const TString& path);
    static TFileMapValue Memory(const void* address, std::uint32_t length);
    static TFileMapValue ContainerEntry(int container, std::int64_t offset, std::int64_t length);

    bool IsEmpty() const;
    bool IsDisk() const { return kind == Kind::Disk; }
    // The text form for log lines: the path, "&address,length" or "@index:offset,length".
    TString Describe() const;
};

// The table itself. Keys are lower-case with '/' separators; Set lowers them.
class TFileMap {
public:
    using Table = std::map<TString, TFileMapValue>;

    // Enters a name (lower-cased, '\' read as '/'), replacing any entry of that key.
    void Set(const TString& name, const TFileMapValue& value);
    // The entry of a key that is already lower-case, or null.
    const TFileMapValue* Find(const TString& key) const;
    void Clear() { m_table.clear(); }
    std::size_t Size() const { return m_table.size(); }
    const Table& Entries() const { return m_table; }

private:
    Table m_table;
};

// The process-wide map and its lock (recursive; made on first use, never destroyed).
// Whoever holds the map's lock may take the exclusion list's and the container list's locks,
// never the other way round.
TFileMap& GetFileMap();
TMutex& GetFileMapLock();

// Folders the platform layer settles before InitFileSystem; each may be empty (then names
// with that prefix do not resolve). Stored without a trailing '/'.
void SetUserDataFolder(const TString& folder);
void SetCommonDataFolder(const TString& folder);
void SetDesktopFolder(const TString& folder);
TString GetUserDataFolder();
TString GetCommonDataFolder();
TString GetDesktopFolder();

// Kestrel mode reads the manifest "kestrel.txt" instead of "final.txt".
// The one asset folder: "assets/" in the working folder (the current folder, which "-wd="
// moves), as an absolute path with a final '/'. Empty when the working folder cannot be read.
TString GetAssetFolderPath();

void SetKestrelMode(bool on);
bool IsKestrelMode();

// Builds the map from the working folder: manifest, "assets", then (unless embedded) the user
// and common data folders. In embedded mode (the setting "activex" is "1", read through
// GetFileSetting) the two data folders are left out of the scan; their names still resolve.
void InitFileSystem();
// Empties the map; the exclusion list and the container list stay.
void ShutdownFileSystem();

// The map entry or real path of a name; an empty value when it does not resolve. With
// mustExist, prefixed names must name an accessible file and excluded names fail.
TFileMapValue ResolveFilePath(TString name, bool mustExist);

// Enters a memory block under a name (not copied: it must outlive the registration).
void RegisterMemoryFile(const TString& name, const void* address, unsigned length);

// Walks the keys below a folder ("fx", "user:", "" for all): start with an empty *name and
// call again with the answered name until false.
bool NextFileInDirectory(TString folder, TString* name, bool recursive);

// Enters a real folder's containers and files under a key prefix ("" for the asset folder,
// "user:", "common:"). Holds the map's lock.
void ScanAssetDirectory(const TString& folder, const TString& prefix);

// Reads the manifest's words into the exclusion list ("-*" empties it).
void ParseManifest(const char* text);
bool IsNotExcluded(const TString& name);

} // namespace OC50
