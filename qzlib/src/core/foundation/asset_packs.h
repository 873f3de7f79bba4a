#pragma once

// Packed asset containers (".qzp") and the container list.
//
// A container is "QZPK", an entry count (int32 LE) and per entry: name length (uint8), name
// bytes, offset from the start of the file (int32 LE), length (int32 LE); the entries' bytes
// lie anywhere in the file. Entries enter the file map as TFileMapValue::ContainerEntry with
// the container's index in the container list; the whole file is mapped read-only and
// TFlatFileMap reads an entry straight from the mapping.

#include "core/foundation/TString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OC50 {

class TFile;
class TFileMap;
class TMutex;

struct TAssetPackEntry {
    TString name;            // as stored (the file map lowers it)
    std::int64_t offset = 0; // from the start of the container file
    std::int64_t length = 0;
};

enum class TAssetPackCheck {
    Ok,
    NotAContainer, // no "QZPK" at the start: skipped without a word
    Damaged,       // a directory cut short or one that lies about the file
};

// Reads and checks a container's directory from an open file of `fileSize` bytes (the
// file's position must be at its start). Every entry must lie inside the file: a directory
// cut short, a count the file cannot hold or an entry outside the file answers Damaged with
// the reason in *problem and no entries. Names with nothing before their first NUL byte are
// left out.
TAssetPackCheck ReadAssetPackDirectory(TFile& file, std::int64_t fileSize, std::vector<TAssetPackEntry>* entries,
                                       TString* problem);

// Reads the containers of a folder: every file whose name contains ".qzp" (letter case
// counts), in sorted order, each as the container of that name in the asset folder's root
// ("::assets/" + name). The scan of each folder calls this before it enters the folder's own
// files, so loose files win over container entries and later containers over earlier ones.
void OpenAssetPacks(const TString& folder, TFileMap& map);

// Reads one container's directory into the map and maps the file. A container read again
// under the same path keeps its index (its old mapping stays valid for flat files still open).
// Entries named under "user:", "common:", "desktop:" or "::" are left out (logged): they would
// shadow the player's files. Takes the file map's lock, then the container list's.
void OpenAssetPack(TFileMap& map, const TString& path);

// The container list's lock (recursive; made on first use, never destroyed). Taken after the
// file map's lock, never before it.
TMutex& GetAssetPackLock();

// The mapped bytes of the container at `index` (taking the list's lock); false when there is
// no such container or it is not mapped.
bool GetAssetPackBytes(int index, const std::uint8_t** start, std::size_t* size);

// Number of containers in the list.
int GetAssetPackCount();

} // namespace OC50
