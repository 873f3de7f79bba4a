/*
 * Maps a file for reading and ties the mapping to its holder. Pointer and size are set and cleared
 * together, with null meaning nothing is mapped, so Close can be repeated and a moved-from holder
 * releases nothing.
 */
#include "platform/os/os_mmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace qzos {

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this test a self-move would unmap the data it is meant to keep.
    if (this != &other) {
        Close();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

bool MappedFile::Open(const std::string& path) {
    Close();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // mmap refuses a length of zero, so an empty file is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping keeps the file alive; the descriptor is not needed past this point.
    ::close(fd);
    // MAP_FAILED is not null, so it must be caught before it reaches m_data.
    if (p == MAP_FAILED)
        return false;
    m_data = static_cast<const std::uint8_t*>(p);
    m_size = size;
    return true;
}

void MappedFile::Close() {
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

} // namespace qzos
