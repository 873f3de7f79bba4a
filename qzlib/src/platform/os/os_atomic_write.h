#pragma once
// Crash-safe replacement of a whole file.
#include <string>
#include <string_view>

namespace qzos {

// Replaces the file's content in one step: the bytes go to a new file in the same folder, which
// is flushed to disk and renamed over the old one; then the folder is flushed. A crash at any
// point leaves the old content or the new one, never a mix. A new file is private (0600); an
// existing one keeps its permission bits.
//
// With `previousPath` (a name in the same folder) the former content, when there was a file,
// is kept there as well, replaced the same way, so it is never half written either.
//
// Temporary files a killed save left beside `path` or `previousPath` (older than a minute) are
// removed first.
//
// False on failure, with the reason in *error. The file is then as it was, except when only the
// last step, the flush of the folder, failed: the new content is in place but a power loss may
// still undo the rename.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, const std::string& previousPath = {},
                     std::string* error = nullptr);

} // namespace qzos
