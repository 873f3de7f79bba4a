#pragma once

// One open file behind a TFile handle: a disk file, a memory block, a container entry or a
// growable buffer. The rest of the program never sees which.

#include <cstdint>

namespace OC50 {

struct TFileMapValue;

// Open modes.
enum TFileMode : int {
    FileModeRead = 0,
    FileModeWrite = 1,   // create or truncate
    FileModeAppend = 2,
    FileModeUpdate = 3,  // read and write; the file must exist
};

// Seek origins (not the C library's numbering).
enum TFileSeekOrigin : int {
    FileSeekCurrent = 0,
    FileSeekStart = 1,
    FileSeekEnd = 2,
};

class TFileData {
public:
    TFileData() = default;
    virtual ~TFileData() = default;
    TFileData(const TFileData&) = delete;
    TFileData& operator=(const TFileData&) = delete;

    // Opens what a resolved name points at; always closes first.
    virtual bool Open(const TFileMapValue& resolved, int mode) = 0;
    virtual void Close() = 0;
    // Undoes the reading of the last byte.
    virtual void Unget() = 0;
    virtual void Seek(long offset, int origin) = 0;
    virtual long GetSize() = 0;
    virtual long Tell() = 0;
    virtual unsigned Read(void* buffer, unsigned size) = 0;
    virtual unsigned Write(const void* buffer, unsigned size) = 0;
    virtual bool IsEOF() = 0;
    // The memory block behind the file, when there is one.
    virtual void* GetBuffer() { return nullptr; }
};

// Shared by the in-memory kinds: where a seek lands. A place beyond the size, or before the
// start (the position counts unsigned, so it wraps), answers false and *position = size.
bool SeekTarget(std::uint32_t* position, std::uint32_t size, long offset, int origin);

// Shared by the in-memory kinds: copies up to `count` bytes from `bytes` at *position, moves
// the position on and answers the bytes copied; *eof is set when the read runs short.
unsigned ReadAt(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t* position, bool* eof,
                void* buffer, unsigned count);

} // namespace OC50
