#pragma once
// A read-only memory mapping of a whole file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qzos {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    // Maps an existing regular file whole; false (and nothing held) on any failure, an empty
    // file included. Closes what was mapped before.
    bool Open(const std::string& path);
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace qzos
