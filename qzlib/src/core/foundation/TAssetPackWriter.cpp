/*
 * Builds a packed container in memory from named byte strings, and separately wraps
 * zlib-compressed text in a small header. Entries are checked as they are added, so the build only
 * has to check sizes. It computes the directory size first, because each entry's offset counts
 * from the file start and its bytes come after the whole directory. Writing to disk builds the
 * complete container before the file is opened, so a refused build leaves an existing file
 * untouched.
 */
#include "core/foundation/TAssetPackWriter.h"

#include <zlib.h>

#include <fstream>
#include <limits>

namespace OC50 {

namespace {

// Low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
    out.push_back(static_cast<char>((v >> 24) & 0xFF));
}

// Folds only A to Z, independent of the locale. Bytes of 0x80 and above must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

} // namespace

bool TAssetPackWriter::AddEntry(std::string_view name, std::string_view bytes) {
    if (name.empty() || name.size() > MaxNameLength || name.find('\0') != std::string_view::npos)
        return false;
    for (const Entry& e : m_entries)
        if (SameNameIgnoringCase(e.name, name))
            return false;
    m_entries.push_back(Entry{std::string(name), std::string(bytes)});
    return true;
}

bool TAssetPackWriter::Build(std::string* out) const {
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

    // The 8 bytes are the magic and the count; an entry adds its length byte, its name and two
    // 32-bit fields. One entry "a.txt" of 3 bytes gives a directory of 8 + 1 + 5 + 8 = 22, so its
    // data starts at 22 and the total is 25.
    std::uint64_t directory = 8;
    for (const Entry& e : m_entries)
        directory += 1 + e.name.size() + 8;
    std::uint64_t total = directory;
    for (const Entry& e : m_entries)
        total += e.bytes.size();
    // The sums are 64-bit, so an oversized container is noticed here rather than wrapping. Past
    // this check the casts to 32 bits lose nothing, and *out is untouched on refusal.
    if (total > limit || m_entries.size() > limit)
        return false;

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(total));
    bytes.append("QZPK", 4);
    PutU32(bytes, static_cast<std::uint32_t>(m_entries.size()));
    std::uint64_t offset = directory;
    for (const Entry& e : m_entries) {
        // Fits one byte because AddEntry refuses names above MaxNameLength.
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(e.name.size())));
        bytes.append(e.name);
        PutU32(bytes, static_cast<std::uint32_t>(offset));
        PutU32(bytes, static_cast<std::uint32_t>(e.bytes.size()));
        offset += e.bytes.size();
    }
    // Must run in the same order as the directory loop, since the offsets were summed in that
    // order.
    for (const Entry& e : m_entries)
        bytes.append(e.bytes);
    *out = std::move(bytes);
    return true;
}

bool TAssetPackWriter::WriteToFile(const std::string& path, std::string* error) const {
    std::string bytes;
    if (!Build(&bytes)) {
        if (error)
            *error = "container would exceed 2 GiB";
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write error that shows up only then is caught
    // by the check below.
    file.close();
    if (!file) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool TAssetPackWriter::CompressXml(std::string_view text, std::string* out) {
    if (text.size() > MaxXmlLength)
        return false;
    // zlib's worst-case size for this input. compress2 reads it as the buffer's capacity and
    // overwrites it with the size actually used, hence the resize below.
    uLongf packedLength = compressBound(static_cast<uLong>(text.size()));
    std::string packed(packedLength, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                  reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    // Text that does not compress can come out longer than it went in, so the packed length needs
    // its own check.
    if (packedLength > MaxXmlLength)
        return false;
    packed.resize(packedLength);

    std::string bytes;
    // 12 bytes of header: the magic, the packed length, then the text length.
    bytes.reserve(12 + packed.size());
    bytes.append("ZXML", 4);
    PutU32(bytes, static_cast<std::uint32_t>(packed.size()));
    PutU32(bytes, static_cast<std::uint32_t>(text.size()));
    bytes.append(packed);
    *out = std::move(bytes);
    return true;
}

} // namespace OC50
