#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qzos {

// Opens (creating when missing, never truncating) the file, writes the bytes at the offset and
// closes it again. Answers how many bytes reached the file, or -1 when it could not be opened.
std::int64_t WriteFileAt(const std::string& path, std::uint64_t offset, std::string_view bytes);

// The same under an exclusive lock on the file, which every process writing it this way takes:
// `place` sees the file's size under the lock and answers the offset for the bytes (which it may
// change). The offset used goes to *offset.
std::int64_t WriteFileLocked(const std::string& path,
                             const std::function<std::uint64_t(std::uint64_t size, std::string& bytes)>& place,
                             std::string bytes, std::uint64_t* offset);

} // namespace qzos

namespace qzos {

// Appends the bytes to the end of the file (created private, 0600, when missing) with one write,
// so records appended by several writers never interleave. A write that falls short (a full
// disk) is cut back off, so no torn record stays behind. False when nothing was appended.
bool AppendToFile(const std::string& path, std::string_view bytes);

} // namespace qzos

namespace qzos {

// A shared lock on a folder that every process using the folder's files holds while it runs
// (a flock on the folder itself, so it never meets the locks taken on the files within).
class FolderClaim {
public:
    FolderClaim() = default;
    ~FolderClaim() { Release(); }
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    // Drops an earlier claim and claims the folder. When no other process holds a claim on it,
    // `whenAlone` runs first, while others are kept out, and the answer is true.
    bool Claim(const std::string& folder, const std::function<void()>& whenAlone);
    // Closes the descriptor only: a child forked with it must not drop its parent's lock.
    void Release();

private:
    int fd_ = -1;
};

} // namespace qzos
