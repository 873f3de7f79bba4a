#pragma once

#include "core/foundation/TString.h"

#include <memory>

namespace OC50 {

struct TDirectoryIteratorData;

// Lists one folder's entries in the order the system gives them; "." and ".." never appear.
class TDirectoryIterator {
public:
    explicit TDirectoryIterator(const TString& folder);
    ~TDirectoryIterator();
    TDirectoryIterator(const TDirectoryIterator&) = delete;
    TDirectoryIterator& operator=(const TDirectoryIterator&) = delete;

    // The next entry's name, and whether it is a folder. Without a folder-flag pointer,
    // folders are passed over. False when nothing is left (or the folder could not be read).
    bool Next(TString* name, bool* isFolder);
    // Restarts the listing on a folder; an empty path leaves the lister closed.
    void Reopen(const TString& folder);

private:
    std::unique_ptr<TDirectoryIteratorData> m_data;
};

} // namespace OC50
