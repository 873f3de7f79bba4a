/*
 * Fills a caller's buffer by asking the kernel repeatedly, since one getrandom call may deliver
 * fewer bytes than requested or be interrupted by a signal.
 */
#include "platform/os/os_random.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace qzos {

bool FillRandom(void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace qzos
