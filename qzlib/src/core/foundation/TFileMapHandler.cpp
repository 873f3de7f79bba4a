#include "core/foundation/TFileMapHandler.h"

#include "platform/os/os_files.h"

namespace OC50 {

bool TFileMapData::Open(const TString& path) {
    Close();
    std::string raw = path.CStr();
    if (raw.rfind("::", 0) == 0)
        raw.erase(0, 2);
    const std::string absolute = qzos::AbsolutePath(raw);
    if (absolute.empty())
        return false;
    return m_file.Open(absolute);
}

bool TFileMapHandler::Open(const TString& path) {
    m_path = path;
    // A mapping shared with copies is theirs to keep; this handler maps anew.
    m_data = std::make_shared<TFileMapData>();
    return m_data->Open(path);
}

void TFileMapHandler::Close() {
    m_data = std::make_shared<TFileMapData>();
}

} // namespace OC50
