/*
 * Carries out file operations on a C stream opened from a resolved disk path. Open leads to
 * OpenPath, which closes the stream held before, so one object can serve several files in turn.
 * Without a stream, reads and writes give 0, Tell gives -1 and IsEOF is true. The last byte read
 * is kept beside the stream for Unget.
 */
#include "core/foundation/TDiskFileData.h"

#include "core/foundation/file_map.h"
#include "platform/os/os_files.h"

namespace OC50 {

TDiskFileData::~TDiskFileData() { Close(); }

bool TDiskFileData::Open(const TFileMapValue& resolved, int mode) {
    if (resolved.kind != TFileMapValue::Kind::Disk) {
        Close();
        return false;
    }
    return OpenPath(resolved.path.CStr(), mode);
}

bool TDiskFileData::OpenPath(const char* path, int mode) {
    Close();
    if (!path || !*path)
        return false;
    // A mode not listed below reads. "wb" empties an existing file, while "rb+" keeps its content
    // and fails when there is none.
    const char* how = "rb";
    switch (mode) {
    case FileModeWrite:
        how = "wb";
        break;
    case FileModeAppend:
        how = "ab";
        break;
    case FileModeUpdate:
        how = "rb+";
        break;
    default:
        break;
    }
    m_stream = qzos::OpenStream(path, how);
    return m_stream != nullptr;
}

void TDiskFileData::Close() {
    if (m_stream)
        std::fclose(m_stream);
    m_stream = nullptr;
    m_lastByte = -1;
}

void TDiskFileData::Unget() {
    if (!m_stream || m_lastByte < 0)
        return;
    std::ungetc(m_lastByte, m_stream);
    // The byte is spent, so a second call before another Read does nothing.
    m_lastByte = -1;
}

void TDiskFileData::Seek(long offset, int origin) {
    if (!m_stream)
        return;
    int whence = SEEK_SET;
    if (origin == FileSeekCurrent)
        whence = SEEK_CUR;
    else if (origin == FileSeekEnd)
        whence = SEEK_END;
    std::fseek(m_stream, offset, whence);
}

long TDiskFileData::GetSize() {
    if (!m_stream)
        return 0;
    // The size is found by going to the end, so the position is noted here and restored after.
    const long here = std::ftell(m_stream);
    std::fseek(m_stream, 0, SEEK_END);
    const long size = std::ftell(m_stream);
    std::fseek(m_stream, here, SEEK_SET);
    return size;
}

long TDiskFileData::Tell() { return m_stream ? std::ftell(m_stream) : -1; }

unsigned TDiskFileData::Read(void* buffer, unsigned size) {
    if (!m_stream || !buffer || size == 0)
        return 0;
    const std::size_t got = std::fread(buffer, 1, size, m_stream);
    if (got > 0)
        m_lastByte = static_cast<const unsigned char*>(buffer)[got - 1];
    return static_cast<unsigned>(got);
}

unsigned TDiskFileData::Write(const void* buffer, unsigned size) {
    if (!m_stream || !buffer || size == 0)
        return 0;
    return static_cast<unsigned>(std::fwrite(buffer, 1, size, m_stream));
}

// feof turns true only once a read has tried to pass the end, not when the last byte is taken.
bool TDiskFileData::IsEOF() { return !m_stream || std::feof(m_stream) != 0; }

} // namespace OC50
