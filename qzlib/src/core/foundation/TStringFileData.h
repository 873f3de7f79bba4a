#pragma once

#include "core/foundation/TFileData.h"

#include <cstdint>
#include <memory>

namespace OC50 {

// The "buffer:" file: a growable block in memory, written and read in every mode.
class TStringFileData : public TFileData {
public:
    TStringFileData() = default;
    ~TStringFileData() override = default;

    // Always succeeds with an empty buffer.
    bool Open(const TFileMapValue& resolved, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    long GetSize() override { return static_cast<long>(m_size); }
    long Tell() override { return static_cast<long>(m_position); }
    unsigned Read(void* buffer, unsigned size) override;
    // Answers 0 when the buffer would pass 4 GiB.
    unsigned Write(const void* buffer, unsigned size) override;
    bool IsEOF() override { return m_eof; }
    // The written bytes (not NUL-terminated; GetSize counts them); null before the first write.
    void* GetBuffer() override { return m_buffer.get(); }

    std::uint32_t GetCapacity() const { return m_capacity; }

private:
    int m_mode = 0;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
    bool m_eof = true;
};

} // namespace OC50
