/*
 * Serves a registered memory block through the file interface. Open borrows the block's address
 * and length, Read copies from a position it shares with Seek, and Close only forgets the pointer,
 * freeing nothing.
 */
#include "core/foundation/TMemoryFile.h"

#include "core/foundation/file_map.h"

#include <algorithm>
#include <cstring>

namespace OC50 {

bool TMemoryFile::Open(const TFileMapValue& resolved, int mode) {
    Close();
    m_mode = mode;
    if (mode >= FileModeWrite)
        return false;
    if (resolved.kind != TFileMapValue::Kind::Memory || !resolved.address || resolved.length < 0 ||
        resolved.length > 0xFFFFFFFFll)
        return false;
    m_address = static_cast<const std::uint8_t*>(resolved.address);
    m_size = static_cast<std::uint32_t>(resolved.length);
    m_position = 0;
    return true;
}

void TMemoryFile::Close() {
    m_address = nullptr;
    m_size = 0;
    m_position = 0;
}

void TMemoryFile::Unget() { Seek(-1, FileSeekCurrent); }

void TMemoryFile::Seek(long offset, int origin) {
    SeekTarget(&m_position, m_size, offset, origin);
}

unsigned TMemoryFile::Read(void* buffer, unsigned size) {
    if (!m_address || !buffer)
        return 0;
    // Cuts the request to what is left: 10 bytes asked at position 95 of 100 copies 5. The
    // unsigned subtraction needs m_position to stay at or below m_size.
    const std::uint32_t count = std::min<std::uint32_t>(size, m_size - m_position);
    std::memcpy(buffer, m_address + m_position, count);
    m_position += count;
    return count;
}

} // namespace OC50
