#pragma once

// A packed container's bytes, mapped read-only for the whole run.

#include "core/foundation/TString.h"

#include "platform/os/os_mmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace OC50 {

// One read-only mapping of a whole file. Closing happens when the last handler sharing it
// goes away.
class TFileMapData {
public:
    TFileMapData() = default;
    ~TFileMapData() { Close(); }
    TFileMapData(const TFileMapData&) = delete;
    TFileMapData& operator=(const TFileMapData&) = delete;

    // Maps the whole file; a leading "::" is dropped and the rest made absolute.
    // False (nothing held) on any failure, an empty file included.
    bool Open(const TString& path);
    void Close() { m_file.Close(); }

    const std::uint8_t* GetData() const { return m_file.Data(); }
    std::size_t GetSize() const { return m_file.Size(); }

private:
    qzos::MappedFile m_file;
};

// A container in the container list: its path and its (shared) mapping.
class TFileMapHandler {
public:
    TFileMapHandler() : m_data(std::make_shared<TFileMapData>()) {}
    virtual ~TFileMapHandler() = default;
    TFileMapHandler(const TFileMapHandler&) = default;
    TFileMapHandler& operator=(const TFileMapHandler&) = default;

    // Remembers the path and maps the file.
    bool Open(const TString& path);
    // Lets go of the mapping, which closes once no copy shares it any more; the handler keeps
    // its path and its place in the list.
    void Close();

    // First mapped byte, null when not mapped.
    const std::uint8_t* GetData() const { return m_data ? m_data->GetData() : nullptr; }
    // Mapped bytes; 0 when not mapped.
    std::size_t GetSize() const { return GetData() ? m_data->GetSize() : 0; }
    const TString& GetPath() const { return m_path; }

private:
    std::shared_ptr<TFileMapData> m_data;
    TString m_path;
};

} // namespace OC50
