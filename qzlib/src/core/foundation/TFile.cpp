/*
 * Puts one file object over several kinds of storage: a container, memory, the disk or a string
 * buffer. Open resolves the name and picks the backend by the kind found; the other calls are
 * passed to that backend, or give a plain answer such as 0, -1 or end of file when there is none.
 * The free functions do the same for callers that hold a pointer, and take null. What FileOpen
 * returns is the caller's until FileClose deletes it.
 */
#include "core/foundation/TFile.h"

#include "core/foundation/TDiskFileData.h"
#include "core/foundation/TFlatFileMap.h"
#include "core/foundation/TMemoryFile.h"
#include "core/foundation/TStringFileData.h"
#include "core/foundation/file_map.h"
#include "platform/os/os_files.h"

#include <cstring>
#include <string>

namespace OC50 {
namespace {

// Length of `folder` when `path` lies below it, else 0.
std::size_t BelowFolder(const std::string& path, const TString& folder) {
    // The character after the base must be '/': below "data/user", "data/user/a.txt" gives 9, but
    // "data/username/a.txt" gives 0.
    const std::string base = ToStdString(folder);
    if (base.empty() || path.size() <= base.size() || path.compare(0, base.size(), base) != 0 ||
        path[base.size()] != '/')
        return 0;
    return base.size();
}

// Creates the missing folders on the way to a file about to be written. Below the user or
// common data folder the walk starts inside that folder; elsewhere at the path's first part.
void MakeFoldersFor(const std::string& path) {
    std::size_t start = BelowFolder(path, GetUserDataFolder());
    if (start == 0)
        start = BelowFolder(path, GetCommonDataFolder());
    // Parents come first, since a folder cannot be made inside a missing one: "a/b/c.txt" tries
    // "a", then "a/b", and the file's own name is left out because no slash follows it. Searching
    // from start + 1 steps over a leading '/' or the one right after the base folder.
    for (std::size_t slash = path.find('/', start + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // A doubled slash, as in "a//b", would give "a/" after "a" was already handled.
        if (folder.empty() || folder.back() == '/')
            continue;
        if (!qzos::PathAccess(folder, qzos::kAccessReadWrite))
            qzos::MakeFolder(folder);
    }
}

} // namespace

bool TFile::Open(TString name, int mode) {
    Close();
    // This exact name skips resolving, so the backend is given an empty map value.
    if (std::strcmp(name.CStr(), "buffer:") == 0) {
        m_data = std::make_unique<TStringFileData>();
        return m_data->Open(TFileMapValue(), mode);
    }
    const TFileMapValue resolved = ResolveFilePath(name, mode < FileModeWrite);
    std::unique_ptr<TFileData> data;
    switch (resolved.kind) {
    case TFileMapValue::Kind::None:
        return false;
    case TFileMapValue::Kind::Container:
        data = std::make_unique<TFlatFileMap>();
        break;
    case TFileMapValue::Kind::Memory:
        data = std::make_unique<TMemoryFile>();
        break;
    case TFileMapValue::Kind::Disk:
        // Opening a stream for writing creates the file but not its folders, so they must be there
        // first.
        if (mode >= FileModeWrite)
            MakeFoldersFor(ToStdString(resolved.path));
        data = std::make_unique<TDiskFileData>();
        break;
    }
    // The backend stays local until it has opened; on failure it is destroyed on return and never
    // reaches m_data.
    if (!data->Open(resolved, mode))
        return false;
    m_data = std::move(data);
    return true;
}

void TFile::Unget() {
    if (m_data)
        m_data->Unget();
}

void TFile::Seek(long offset, int origin) {
    if (m_data)
        m_data->Seek(offset, origin);
}

long TFile::GetSize() { return m_data ? m_data->GetSize() : 0; }

long TFile::Tell() { return m_data ? m_data->Tell() : -1; }

unsigned TFile::Read(void* buffer, unsigned size) { return m_data ? m_data->Read(buffer, size) : 0; }

unsigned TFile::Write(const void* buffer, unsigned size) {
    return m_data ? m_data->Write(buffer, size) : 0;
}

bool TFile::IsEOF() { return m_data ? m_data->IsEOF() : true; }

void* TFile::GetBuffer() { return m_data ? m_data->GetBuffer() : nullptr; }

TFile* FileOpen(const TString& name, int mode) {
    auto* file = new TFile;
    if (!file->Open(name, mode)) {
        delete file;
        return nullptr;
    }
    return file;
}

TFile* FileOpen(const char* name, int mode) {
    if (!name)
        return nullptr;
    return FileOpen(TString(name), mode);
}

// Deleting null does nothing, so the result of a failed FileOpen may be passed too.
void FileClose(TFile* file) { delete file; }

unsigned FileRead(TFile* file, void* buffer, unsigned size) {
    return file ? file->Read(buffer, size) : 0;
}

unsigned FileWrite(TFile* file, const void* buffer, unsigned size) {
    return file ? file->Write(buffer, size) : 0;
}

void FileSeek(TFile* file, long offset, int origin) {
    if (file)
        file->Seek(offset, origin);
}

long FileTell(TFile* file) { return file ? file->Tell() : -1; }

int FileEof(TFile* file) { return !file || file->IsEOF() ? 1 : 0; }

int FileGetc(TFile* file) {
    if (FileEof(file))
        return -1;
    unsigned char byte = 0;
    // A disk file reports its end only after a read has come up short, so the count is checked
    // besides FileEof.
    if (file->Read(&byte, 1) != 1)
        return -1;
    // An unsigned byte returns as 0 to 255, so 0xFF gives 255 and cannot be taken for the -1 of
    // the end.
    return byte;
}

void FileUnget(TFile* file) {
    if (file)
        file->Unget();
}

int FileError(TFile* file) { return !file || !file->IsOpen() ? 1 : 0; }

// The flag is the one Open passes for modes below FileModeWrite, so a name is looked up here as it
// is for reading.
bool FileExists(const TString& name) { return !ResolveFilePath(name, true).IsEmpty(); }

int FileExists(const char* name) { return name && FileExists(TString(name)) ? 1 : 0; }

} // namespace OC50
