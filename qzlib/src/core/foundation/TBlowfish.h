#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace OC50 {

// Blowfish in electronic-codebook mode with a byte-count padding of the last block: 1 to 8
// bytes, each holding the pad count. The player's saved files are stored in exactly this
// form (big-endian block halves, left half first), so none of it may change.
class TBlowfish {
public:
    TBlowfish();
    ~TBlowfish();

    TBlowfish(const TBlowfish&) = delete;
    TBlowfish& operator=(const TBlowfish&) = delete;

    // Runs the key schedule. Only the first 72 key bytes take part. An empty key leaves the
    // cipher unkeyed and answers false.
    bool SetKey(const uint8_t* key, int32_t keyLength);
    bool IsKeyed() const { return m_keyed; }

    // The enciphered, padded data (length + 1..8 bytes). Empty when the cipher is unkeyed or
    // the arguments are bad; a successful result is never empty.
    std::vector<uint8_t> Encrypt(const uint8_t* data, int32_t length,
                                 int32_t* resultLength = nullptr) const;

    // The deciphered data less its padding. Nothing when the input is empty, not whole
    // blocks, or its padding is not what Encrypt writes (wrong key or damaged data).
    std::optional<std::vector<uint8_t>> Decrypt(const uint8_t* data, int32_t length,
                                                int32_t* resultLength = nullptr) const;

private:
    uint32_t Round(uint32_t x) const;
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    std::array<uint32_t, 18> m_p{};
    std::array<std::array<uint32_t, 256>, 4> m_s{};
    bool m_keyed = false;
};

} // namespace OC50
