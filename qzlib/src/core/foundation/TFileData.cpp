/*
 * Cursor arithmetic for files held in memory. The caller owns the position; SeekTarget always
 * leaves it at or below the size, which ReadAt needs so that its subtraction cannot wrap.
 */
#include "core/foundation/TFileData.h"

#include <cstring>

namespace OC50 {

bool SeekTarget(std::uint32_t* position, std::uint32_t size, long offset, int origin) {
    std::int64_t target = *position;
    switch (origin) {
    case FileSeekCurrent:
        target = static_cast<std::int64_t>(*position) + offset;
        break;
    case FileSeekStart:
        target = offset;
        break;
    case FileSeekEnd:
        target = static_cast<std::int64_t>(size) + offset;
        break;
    default:
        break;
    }
    if (target < 0 || target > static_cast<std::int64_t>(size)) {
        *position = size;
        return false;
    }
    *position = static_cast<std::uint32_t>(target);
    return true;
}

unsigned ReadAt(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t* position, bool* eof,
                void* buffer, unsigned count) {
    std::uint32_t copied = count;
    // Summed in 64 bits so that a large count cannot wrap. Size 10, position 8 and count 4 copy 2
    // bytes and raise the flag; count 2 leaves it alone.
    if (static_cast<std::uint64_t>(*position) + count > size) {
        copied = size - *position;
        *eof = true;
    }
    if (copied > 0)
        std::memcpy(buffer, bytes + *position, copied);
    *position += copied;
    return copied;
}

} // namespace OC50
