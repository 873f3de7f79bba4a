#pragma once

#include "core/foundation/TFileData.h"

#include <cstdint>

namespace OC50 {

// A read-only view of a registered memory block; the block belongs to whoever registered it.
class TMemoryFile : public TFileData {
public:
    TMemoryFile() = default;
    ~TMemoryFile() override = default;

    // Fails for a write mode and for anything but a memory value with a block.
    bool Open(const TFileMapValue& resolved, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    long GetSize() override { return static_cast<long>(m_size); }
    long Tell() override { return static_cast<long>(m_position); }
    unsigned Read(void* buffer, unsigned size) override;
    unsigned Write(const void*, unsigned) override { return 0; }
    bool IsEOF() override { return m_position == m_size; }

private:
    const std::uint8_t* m_address = nullptr;
    std::uint32_t m_position = 0;
    std::uint32_t m_size = 0;
    int m_mode = 0;
};

} // namespace OC50
