#pragma once

// The file API: every file the engine reads or writes goes through a TFile handle opened by
// virtual name (see file_map.h).

#include "core/foundation/TFileData.h"
#include "core/foundation/TString.h"

#include <memory>

namespace OC50 {

class TFile {
public:
    TFile() = default;
    ~TFile() = default;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Resolves the name and opens the kind that serves it; false leaves the handle closed.
    // Write modes create the missing folders on the way to a disk file.
    bool Open(TString name, int mode);
    void Close() { m_data.reset(); }
    bool IsOpen() const { return m_data != nullptr; }

    // On a closed handle: end of file true, size 0, position -1, read and write 0, buffer
    // null; seek and unget do nothing.
    void Unget();
    void Seek(long offset, int origin);
    long GetSize();
    long Tell();
    unsigned Read(void* buffer, unsigned size);
    unsigned Write(const void* buffer, unsigned size);
    bool IsEOF();
    void* GetBuffer();

private:
    std::unique_ptr<TFileData> m_data;
};

// C-style functions over handles. Only FileClose accepts null.
TFile* FileOpen(const TString& name, int mode);
TFile* FileOpen(const char* name, int mode);
void FileClose(TFile* file);
unsigned FileRead(TFile* file, void* buffer, unsigned size);
unsigned FileWrite(TFile* file, const void* buffer, unsigned size);
void FileSeek(TFile* file, long offset, int origin);
long FileTell(TFile* file);
int FileEof(TFile* file);
// The next byte as 0 to 255, or -1.
int FileGetc(TFile* file);
void FileUnget(TFile* file);
int FileError(TFile* file);
// Whether a name resolves under the must-exist rule.
bool FileExists(const TString& name);
int FileExists(const char* name);

} // namespace OC50
