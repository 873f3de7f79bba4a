/*
 * Keeps a file's bytes in one growable heap block and serves reads, writes and seeks through a
 * single position. Opening first resets through Close, so earlier content is dropped. Writing
 * extends both block and size, and the size is what reading and seeking are given as their limit.
 */
#include "core/foundation/TStringFileData.h"

#include <cstring>

namespace OC50 {

bool TStringFileData::Open(const TFileMapValue&, int mode) {
    Close();
    // Must follow Close, which sets the flag to true.
    m_eof = false;
    m_mode = mode;
    return true;
}

void TStringFileData::Close() {
    m_buffer.reset();
    m_capacity = 0;
    m_size = 0;
    m_position = 0;
    m_mode = 0;
    m_eof = true;
}

void TStringFileData::Unget() {
    Seek(-1, FileSeekCurrent);
    m_eof = false;
}

void TStringFileData::Seek(long offset, int origin) {
    // Clamped to the end: the end-of-file flag stays as it was.
    if (SeekTarget(&m_position, m_size, offset, origin))
        m_eof = false;
}

unsigned TStringFileData::Read(void* buffer, unsigned size) {
    if (!buffer)
        return 0;
    return ReadAt(m_buffer.get(), m_size, &m_position, &m_eof, buffer, size);
}

unsigned TStringFileData::Write(const void* buffer, unsigned size) {
    if (!buffer || size == 0)
        return 0;
    // Summed in 64 bits because position and size are both 32-bit and their sum could wrap.
    const std::uint64_t end = static_cast<std::uint64_t>(m_position) + size;
    if (end > 0xFFFFFFFFull)
        return 0;
    if (end > m_capacity) {
        // Doubles when that is enough: capacity 16 and end 20 give 32. Otherwise the write size
        // counts too: 10 bytes into an empty block give 0 + 20 = 20.
        std::uint64_t capacity = 2ull * m_capacity;
        if (capacity < end)
            capacity = 2ull * m_capacity + 2ull * size;
        if (capacity > 0xFFFFFFFFull)
            capacity = 0xFFFFFFFFull;
        std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[capacity]);
        if (!grown)
            return 0;
        if (m_size > 0)
            std::memcpy(grown.get(), m_buffer.get(), m_size);
        m_buffer = std::move(grown);
        m_capacity = static_cast<std::uint32_t>(capacity);
    }
    std::memcpy(m_buffer.get() + m_position, buffer, size);
    m_position += size;
    if (m_position > m_size)
        m_size = m_position;
    return size;
}

} // namespace OC50
