/*
 * Wraps POSIX file calls so that callers get false, an empty string or null in place of a thrown
 * error. The folder makers count a folder that already exists as success and use IsFolder, which
 * follows symbolic links, to tell it from a file of the same name. A folder listing runs from Open
 * through repeated Next calls, and Next closes it by itself once the entries run out.
 */
#include "platform/os/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qzos {

bool PathAccess(const std::string& path, int mode) {
    if (path.empty())
        return false;
    // F_OK is 0, so mode 0 tests existence alone; mode 6 has bits 4 and 2 set and asks for both
    // rights. Other bits are ignored.
    int bits = F_OK;
    if (mode & 4)
        bits |= R_OK;
    if (mode & 2)
        bits |= W_OK;
    return ::access(path.c_str(), bits) == 0;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return {};
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec)
        return {};
    // Dots are folded in the text alone: "/a/b/../c/" becomes "/a/c/", then "/a/c" below. Symbolic
    // links are not looked up, so ".." after a link may name another place than the system would
    // reach.
    std::string out = abs.lexically_normal().string();
    // "a/b/" normalises to "a/b/"; keep the answer free of a trailing separator.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    // The longest answer is 4095 bytes, which leaves room for a terminating zero within kMaxPath.
    if (out.size() >= kMaxPath)
        return {};
    return out;
}

bool MakeFolder(const std::string& path, bool privateMode) {
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), privateMode ? 0700 : 0777) == 0)
        return true;
    // EEXIST is also reported for a plain file of that name, hence the second test.
    return errno == EEXIST && IsFolder(path);
}

bool MakeFolders(const std::string& path, bool privateMode) {
    if (path.empty())
        return false;
    const mode_t mode = privateMode ? 0700 : 0777;
    std::string partial;
    std::size_t pos = 0;
    // Each pass takes a longer prefix: "/a/b" gives "" (skipped), "/a" and "/a/b", after which pos
    // is 5 and the loop ends.
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        pos = slash + 1;
        if (partial.empty() || IsFolder(partial))
            continue;
        // Another process may create the folder between the test above and this call, so EEXIST is
        // accepted when a folder is there.
        if (::mkdir(partial.c_str(), mode) != 0 && !(errno == EEXIST && IsFolder(partial)))
            return false;
    }
    return IsFolder(path);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool GetFileId(const std::string& path, FileId* id) {
    struct stat st {};
    if (!id || path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    id->device = static_cast<std::uint64_t>(st.st_dev);
    id->inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

std::FILE* OpenStream(const std::string& path, const char* mode) {
    if (path.empty() || !mode)
        return nullptr;
    const std::string m = mode;
    int flags = O_RDONLY;
    if (m == "wb")
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (m == "ab")
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else if (m == "rb+")
        flags = O_RDWR;
    else if (m != "rb")
        return nullptr;
    // Non-blocking so that a pipe or device named by mistake cannot stall the caller; only
    // regular files are handed out. Close-on-exec: modules and spawned programs must not
    // inherit our files.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // The test is made on the open descriptor, so it describes the very file that was opened even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, mode);
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    if (!f)
        ::close(fd);
    return f;
}

struct FolderReader::State {
    DIR* dir = nullptr;
    std::string folder;
};

FolderReader::FolderReader() : m_state(std::make_unique<State>()) {}

FolderReader::~FolderReader() { Close(); }

bool FolderReader::Open(const std::string& folder) {
    Close();
    if (folder.empty())
        return false;
    m_state->dir = ::opendir(folder.c_str());
    if (!m_state->dir)
        return false;
    m_state->folder = folder;
    if (m_state->folder.size() > 1 && m_state->folder.back() == '/')
        m_state->folder.pop_back();
    return true;
}

void FolderReader::Close() {
    if (m_state->dir) {
        ::closedir(m_state->dir);
        m_state->dir = nullptr;
    }
    m_state->folder.clear();
}

bool FolderReader::IsOpen() const { return m_state->dir != nullptr; }

bool FolderReader::Next(std::string* name, bool* isFolder) {
    if (!m_state->dir)
        return false;
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(m_state->dir);
        if (!e) {
            Close();
            return false;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        bool folder = false;
        if (e->d_type == DT_DIR) {
            folder = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Some file systems do not report the entry type, and a link's own type says nothing
            // of its target, so both cases cost a stat on the full path.
            folder = IsFolder(m_state->folder + "/" + e->d_name);
        }
        if (name)
            *name = e->d_name;
        if (isFolder)
            *isFolder = folder;
        return true;
    }
}

} // namespace qzos
