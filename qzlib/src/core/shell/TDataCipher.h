#pragma once

#include "core/foundation/TBlowfish.h"
#include "core/foundation/TString.h"

#include <cstdint>

namespace OC50 {

// The one cipher of everything saved for the player (preferences, hiscores), keyed from the
// setting "encryptionkey". Main thread only; each user owns its own.
//
// Encrypt and Decrypt fill a caller's buffer: they answer 0 when the result was written,
// otherwise the size the result needs (nothing written, GetResultLength unchanged), or
// Failed when there is no result at all (damaged or foreign data, a bad length, no key).
class TDataCipher {
public:
    static constexpr int32_t Failed = -1;

    // Ordinary keys: only the first nine characters count. With the setting "encryption" set
    // to "morethan12" the whole key text, Base64-decoded, is the key.
    explicit TDataCipher(const TString& keyText);
    ~TDataCipher();

    TDataCipher(const TDataCipher&) = delete;
    TDataCipher& operator=(const TDataCipher&) = delete;

    // Raw: the enciphered bytes. As text: their Base64 form with a terminating NUL.
    int32_t Encrypt(const void* data, int32_t length, void* out, int32_t capacity, bool asText);
    int32_t Decrypt(const void* data, int32_t length, void* out, int32_t capacity, bool asText);

    // Length of the last result written into a caller's buffer.
    int32_t GetResultLength() const { return m_resultLength; }

    // The text with its NUL, enciphered, as Base64; empty on failure.
    TString EncryptString(const TString& text);
    // The deciphered text up to its first NUL; empty on failure.
    TString DecryptString(const TString& text);

private:
    int32_t Deliver(const uint8_t* result, int64_t size, void* out, int32_t capacity);

    TBlowfish m_cipher;
    int32_t m_resultLength = 0;
};

} // namespace OC50
