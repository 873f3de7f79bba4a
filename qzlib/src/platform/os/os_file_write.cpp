#include "platform/os/os_file_write.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qzos {

std::int64_t WriteFileAt(const std::string& path, std::uint64_t offset, std::string_view bytes) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;

    std::int64_t written = 0;
    while (static_cast<std::size_t>(written) < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - static_cast<std::size_t>(written),
                                   static_cast<off_t>(offset + static_cast<std::uint64_t>(written)));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        written += n;
    }
    ::close(fd);
    return written;
}

} // namespace qzos
