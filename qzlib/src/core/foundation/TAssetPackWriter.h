#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OC50 {

// Writes the packed asset container (".qzp") and the compressed XML form ("ZXML").
// The reader lives in asset_packs.cpp and TXmlDocument.cpp; the tool and the tests
// write through this class so both sides agree on every byte.
//
// Container: "QZPK", entry count (int32 LE), then per entry: name length (uint8),
// name bytes, offset from file start (int32 LE), length (int32 LE); the entries'
// bytes follow the directory in the order they were added.
class TAssetPackWriter {
public:
    // Longest entry name the one-byte length field can describe.
    static constexpr std::size_t MaxNameLength = 255;

    // Adds an entry. Refused (false) for an empty name, a name longer than
    // MaxNameLength or holding a NUL byte, or a name already added (ignoring ASCII
    // case, since the file map lowers every name).
    bool AddEntry(std::string_view name, std::string_view bytes);

    std::size_t GetEntryCount() const { return m_entries.size(); }

    // The whole container; false when it would not fit the signed 32-bit offsets.
    bool Build(std::string* out) const;

    // Build, then write to a disk path; false (and the reason in *error) on failure.
    bool WriteToFile(const std::string& path, std::string* error = nullptr) const;

    // Compresses a document's text into the "ZXML" form. False when the text is
    // longer than the reader accepts or zlib fails.
    static bool CompressXml(std::string_view text, std::string* out);

    // Upper bound the XML reader places on both lengths of the compressed form.
    static constexpr std::uint32_t MaxXmlLength = 64u * 1024u * 1024u;

private:
    struct Entry {
        std::string name;
        std::string bytes;
    };
    std::vector<Entry> m_entries;
};

} // namespace OC50
