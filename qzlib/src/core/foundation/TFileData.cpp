#include "core/foundation/TFileData.h"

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

} // namespace OC50
