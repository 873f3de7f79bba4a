/*
 * Writes into files in place, at a given offset, at the end or at a position chosen under a lock,
 * and holds folder claims through flock. The offset writers share one loop and answer the bytes
 * written, or -1 when the file cannot be opened, so a caller must compare the count with what it
 * sent.
 */
#include "platform/os/os_file_write.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qzos {

namespace {

int OpenForWriting(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::int64_t WriteAll(int fd, std::uint64_t offset, std::string_view bytes) {
    std::int64_t written = 0;
    while (static_cast<std::size_t>(written) < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - static_cast<std::size_t>(written),
                                   static_cast<off_t>(offset + static_cast<std::uint64_t>(written)));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // No progress and no error: stopping here avoids an endless loop and leaves a short count.
        if (n == 0) break;
        written += n;
    }
    return written;
}

} // namespace

std::int64_t WriteFileAt(const std::string& path, std::uint64_t offset, std::string_view bytes) {
    const int fd = OpenForWriting(path);
    if (fd < 0) return -1;
    const std::int64_t written = WriteAll(fd, offset, bytes);
    ::close(fd);
    return written;
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat info{};
    // Taking back a partial record needs a file size to cut to, so pipes and devices are refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    ssize_t n;
    do {
        // One write, not a loop: O_APPEND places each write at the current end, so a second piece
        // could land after another process's record.
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    const bool whole = n >= 0 && static_cast<std::size_t>(n) == bytes.size();
    if (!whole && n > 0) {
        // Take the partial record back off the end; with O_APPEND it is the last thing there.
        struct stat after{};
        // If 30 of 50 bytes went onto a 100-byte file, it is cut from 130 back to 100.
        if (::fstat(fd, &after) == 0 && after.st_size >= n)
            (void)::ftruncate(fd, after.st_size - n);
    }
    ::close(fd);
    return whole;
}

std::int64_t WriteFileLocked(const std::string& path,
                             const std::function<std::uint64_t(std::uint64_t size, std::string& bytes)>& place,
                             std::string bytes, std::uint64_t* offset) {
    const int fd = OpenForWriting(path);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat info {};
    // Read after taking the lock, so it includes what the previous holder wrote.
    const std::uint64_t size = ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    // `place` may alter the bytes as well as choose the offset. It runs under the lock, so locking
    // the same file again from inside it would block.
    const std::uint64_t at = place(size, bytes);
    const std::int64_t written = WriteAll(fd, at, bytes);
    if (offset) *offset = at;
    ::close(fd);  // lets the lock go
    return written;
}

} // namespace qzos

namespace qzos {

bool FolderClaim::Claim(const std::string& folder, const std::function<void()>& whenAlone) {
    // An earlier claim on the same folder would otherwise stand in the way of the exclusive lock
    // below.
    Release();
    do {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return false;

    int taken;
    do {
        // Granted only when nobody else holds even a shared lock, which is how being alone is
        // detected.
        taken = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    const bool alone = taken == 0;
    if (alone && whenAlone) whenAlone();
    // Another process may claim it between the two steps of a conversion; it then finds
    // nothing of ours to clear, as the caller has not yet written.
    while (::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
    }
    // False can also mean the folder is shared with another holder; the descriptor then stays
    // open, and the claim lasts until Release.
    return alone;
}

void FolderClaim::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace qzos
