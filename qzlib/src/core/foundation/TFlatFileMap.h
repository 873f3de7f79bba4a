#pragma once

#include "core/foundation/TFileData.h"

#include <cstdint>

namespace OC50 {

// A read-only view of one entry inside a mapped packed container. The bytes belong to the
// container list and stay mapped for the whole run; reads copy straight from the mapping.
class TFlatFileMap : public TFileData {
public:
    TFlatFileMap() = default;
    ~TFlatFileMap() override = default;

    // Fails (with a log line) when the container is not mapped or the entry does not lie
    // inside it. Write modes are accepted; writes do nothing.
    bool Open(const TFileMapValue& resolved, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    long GetSize() override { return static_cast<long>(m_size); }
    long Tell() override { return static_cast<long>(m_position); }
    unsigned Read(void* buffer, unsigned size) override;
    unsigned Write(const void*, unsigned) override { return 0; }
    bool IsEOF() override { return m_eof; }

private:
    int m_mode = 0;
    const std::uint8_t* m_address = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
    bool m_eof = false;
};

} // namespace OC50
