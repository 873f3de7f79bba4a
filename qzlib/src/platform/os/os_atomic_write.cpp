/*
 * Builds the new content in a temporary file beside the target, flushes it and renames it over the
 * target, then flushes the folder so that the rename lasts too. WriteFileAtomic sets the order:
 * clear old leftovers, write the new file, put the former content under the previous name if
 * asked, then rename. Until that last rename the target's name still leads to the old content, so
 * an earlier failure only has to unlink its temporary file and report.
 */
#include "platform/os/os_atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace qzos {

namespace {

// Works on the text alone: "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The answer is false in each case, so a caller can report and return in one statement; a null
// `error` just drops the text.
bool Fail(std::string* error, const std::string& what, int code) {
    if (error)
        *error = what + ": " + std::strerror(code);
    return false;
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno holds the reason.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A write of zero bytes sets no errno; this gives the caller a code to report and
            // keeps the loop from spinning.
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(const std::string& path, std::vector<char>* out) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            // close may change errno, and KeepPrevious reports the read's own error.
            errno = saved;
            return false;
        }
        if (n == 0)
            break;
        out->insert(out->end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

// A flushed file with the bytes under a fresh name beside `path`; answers the name.
bool WriteTemporary(const std::string& path, std::string_view bytes, int mode, std::string* tempName,
                    std::string* error) {
    // mkostemp fills in the six X's inside this string, so afterwards it holds the real name.
    // Being in the same folder keeps the later rename within one file system.
    std::string name = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "cannot create a temporary file beside " + path, errno);
    // A negative mode leaves the 0600 that mkostemp gives. The fsync must come before any rename:
    // otherwise a crash could leave the final name on a file whose bytes never reached the disk.
    bool ok = (mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0) && WriteAll(fd, bytes.data(), bytes.size()) &&
              ::fsync(fd) == 0;
    int code = errno;
    // close can be the first to report a failed write, but it must not replace the code of an
    // earlier failure.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(name.c_str());
        return Fail(error, "cannot write " + name, code);
    }
    *tempName = name;
    return true;
}

// Puts the current content of `path` under `previousPath` as one rename: a hard link when the
// file system has them, else a flushed copy.
bool KeepPrevious(const std::string& path, const std::string& previousPath, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true; // nothing yet to keep
        return Fail(error, "cannot examine " + path, errno);
    }
    // mkostemp serves here only to find a free name. link refuses a name that exists, so the empty
    // file is removed again; should another process take the name meanwhile, link fails and the
    // copy below is made under a name of its own.
    std::string name = previousPath + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, "cannot create a temporary file beside " + previousPath, errno);
    ::close(fd);
    ::unlink(name.c_str());
    if (::link(path.c_str(), name.c_str()) != 0) {
        std::vector<char> old;
        if (!ReadAll(path, &old))
            return Fail(error, "cannot read " + path, errno);
        // The copy gets the old file's permission bits, which a hard link would have shared
        // anyway. `name` now holds the copy's name for the rename below.
        if (!WriteTemporary(previousPath, std::string_view(old.data(), old.size()),
                            static_cast<int>(st.st_mode & 07777), &name, error))
            return false;
    }
    if (::rename(name.c_str(), previousPath.c_str()) != 0) {
        const int code = errno;
        ::unlink(name.c_str());
        return Fail(error, "cannot rename to " + previousPath, code);
    }
    return true;
}

// Temporary files of `path` (".tmp-" and six characters) left by a save that was killed. Only
// old ones: a fresh one may belong to another instance saving right now.
void RemoveStaleTemporaries(const std::string& path) {
    constexpr std::time_t kStaleSeconds = 60;
    const std::string folder = FolderOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // For "a.txt" the prefix "a.txt.tmp-" has 10 characters, so only names of exactly 16
        // match; longer names that merely begin alike are kept.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string full = folder + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link or folder with a matching name stays.
        // Failures are ignored: the clean-up must not stop a save.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kStaleSeconds)
            ::unlink(full.c_str());
    }
    ::closedir(dir);
}

// A rename changes the folder, not the file, so the file's own fsync does not cover it.
bool SyncFolder(const std::string& folder) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot flush folders
    ::close(fd);
    return ok;
}

} // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes, const std::string& previousPath,
                     std::string* error) {
    if (path.empty() || path.back() == '/')
        return Fail(error, "no file name", EINVAL);
    // The folders are compared as text, so two spellings of one folder are refused as different.
    if (!previousPath.empty() && FolderOf(previousPath) != FolderOf(path))
        return Fail(error, "the previous copy must lie beside " + path, EINVAL);

    RemoveStaleTemporaries(path);
    if (!previousPath.empty())
        RemoveStaleTemporaries(previousPath);

    struct stat st {};
    // Read before the replacement is made, since the rename brings in a new file with its own
    // bits: an old 0644 is carried over, and -1 stands for no file.
    const int mode = ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;

    std::string temp;
    if (!WriteTemporary(path, bytes, mode, &temp, error))
        return false;
    // Done only once the new bytes are on disk, so a full disk fails the save before the previous
    // copy is touched.
    if (!previousPath.empty() && !KeepPrevious(path, previousPath, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return Fail(error, "cannot rename to " + path, code);
    }
    if (!SyncFolder(FolderOf(path)))
        return Fail(error, "cannot flush the folder of " + path, errno);
    return true;
}

} // namespace qzos
