#pragma once
// File and folder primitives of the operating system. Paths are UTF-8, '/' separated.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace qzos {

// Access modes of PathAccess.
constexpr int kAccessExists = 0;
constexpr int kAccessRead = 4;
constexpr int kAccessReadWrite = 6;

// The system's access test: 0 exists, 2 write, 4 read, 6 read and write.
bool PathAccess(const std::string& path, int mode);

// The absolute, lexically normal form of a path (it need not exist); empty on failure or
// when it would not fit kMaxPath bytes.
constexpr std::size_t kMaxPath = 4096;
std::string AbsolutePath(const std::string& path);

// Creates one folder level (private: owner only, 0700); an existing folder counts as success
// and keeps its mode.
bool MakeFolder(const std::string& path, bool privateMode = false);
// Creates a folder and every missing parent; private (0700) when `privateMode`.
bool MakeFolders(const std::string& path, bool privateMode);

bool IsFolder(const std::string& path);

// Identity of a file or folder (symbolic links followed), for loop guards.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
    bool operator<(const FileId& o) const {
        return device != o.device ? device < o.device : inode < o.inode;
    }
};
bool GetFileId(const std::string& path, FileId* id);

// A buffered stream on a regular file in a C mode ("rb", "wb", "ab", "rb+"); folders, pipes
// and devices are refused without blocking; close-on-exec.
std::FILE* OpenStream(const std::string& path, const char* mode);

// Lists one folder's entries in the order the system gives them, "." and ".." left out.
// A symbolic link counts as what it points at; a dangling one as a file.
class FolderReader {
public:
    FolderReader();
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Starts a listing; false (and closed) when the folder cannot be read.
    bool Open(const std::string& folder);
    void Close();
    bool IsOpen() const;
    // The next entry; false at the end or on a read error (the listing is then closed).
    bool Next(std::string* name, bool* isFolder);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace qzos
