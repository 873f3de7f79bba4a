/*
 * Turns bytes into Base64 text and back, three bytes to four characters, through one alphabet
 * string and a decode table built from it at compile time. Neither direction allocates or reports
 * an error: both write to the caller's buffer and return a count.
 */
#include "core/foundation/base64.h"

#include <array>

namespace OC50 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kPadValue = 64;
constexpr uint8_t kOutside = 255;

// Inverts the alphabet, so the two directions cannot disagree. The markers fit the bit masks in
// Base64Decode: 255 has its low six bits set and reads as 63, while 64 has them clear and reads as
// 0.
constexpr std::array<uint8_t, 128> MakeDecodeTable() {
    std::array<uint8_t, 128> table{};
    for (auto& v : table) v = kOutside;
    for (uint8_t i = 0; i < 64; ++i) table[uint8_t(kAlphabet[i])] = i;
    table['='] = kPadValue;
    return table;
}

constexpr std::array<uint8_t, 128> kDecode = MakeDecodeTable();

// The unsigned cast keeps bytes from 128 up from becoming negative indexes.
uint8_t DecodeValue(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < kDecode.size() ? kDecode[u] : kOutside;
}

} // namespace

size_t Base64EncodedSize(size_t byteCount) { return 4 * ((byteCount + 2) / 3); }

size_t Base64DecodedSize(size_t charCount) { return 3 * ((charCount + 3) / 4); }

size_t Base64Encode(char* out, const uint8_t* in, size_t byteCount) {
    size_t written = 0;
    for (size_t i = 0; i < byteCount; i += 3) {
        const size_t left = byteCount - i;
        const uint32_t b0 = in[i];
        const uint32_t b1 = left > 1 ? in[i + 1] : 0;
        const uint32_t b2 = left > 2 ? in[i + 2] : 0;
        out[written++] = kAlphabet[b0 >> 2];
        out[written++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[written++] = left > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        out[written++] = left > 2 ? kAlphabet[b2 & 63] : '=';
    }
    return written;
}

// Three bytes are stored for every group, even when fewer count, so the buffer needs the full
// Base64DecodedSize. "TQ==" stores 77, 0, 0 and returns 1.
size_t Base64Decode(uint8_t* out, const char* in, size_t charCount) {
    size_t count = 0;
    uint8_t* o = out;
    for (size_t i = 0; i < charCount; i += 4) {
        // A short last group reads as padded with "=".
        uint8_t k[4];
        for (size_t j = 0; j < 4; ++j) k[j] = i + j < charCount ? DecodeValue(in[i + j]) : kPadValue;
        *o++ = uint8_t((k[0] << 2) | ((k[1] >> 4) & 3));
        *o++ = uint8_t(((k[1] & 15) << 4) | ((k[2] >> 2) & 15));
        *o++ = uint8_t((k[2] << 6) | (k[3] & 63));
        count += 3;
        if (k[3] == kPadValue) {
            --count;
            if (k[2] == kPadValue) --count;
        }
    }
    return count;
}

} // namespace OC50
