#pragma once
// Byte strings written out as numbers, for the wire-format tables of the model-file tests.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace o3dtest {

inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    return out;
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace o3dtest
