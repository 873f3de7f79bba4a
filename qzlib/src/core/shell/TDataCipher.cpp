#include "core/shell/TDataCipher.h"

#include "core/foundation/base64.h"
#include "core/foundation/log.h"
#include "core/shell/TSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace OC50 {

namespace {

// Both fillers take part in the key: files saved under one pair open only under the same pair.
constexpr char kKeyFiller[] = "QzSaveData01"; // 12 Base64 characters
constexpr char kKeyTail[] = "Oc5";            // 3 Base64 characters
constexpr int kKeyChars = 12;
constexpr int kKeyHead = 9;

void Wipe(std::vector<uint8_t>& bytes) {
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

} // namespace

TDataCipher::TDataCipher(const TString& keyText) {
    // The key text is a setting, not something to show: no log line here may include it.
    TString key = keyText;
    if (!(TSettings::GetSetting("encryption") == TString("morethan12"))) {
        if (!key.IsAscii()) key = kKeyFiller;
        if (key.ByteLength() != kKeyChars) key = (key + kKeyFiller).Substring(0, kKeyChars);
        if (std::strcmp(key.CStr() + kKeyHead, kKeyTail) != 0) key = key.Substring(0, kKeyHead) + kKeyTail;
    }

    // The key is the whole decode buffer, not just the decoded count.
    std::vector<uint8_t> raw(Base64DecodedSize(size_t(key.ByteLength())));
    Base64Decode(raw.data(), key.CStr(), size_t(key.ByteLength()));
    if (!m_cipher.SetKey(raw.data(), int32_t(raw.size())))
        WriteLog("ERROR: TDataCipher: empty encryption key; saved data can be neither written nor read");
    Wipe(raw);
}

TDataCipher::~TDataCipher() = default;

int32_t TDataCipher::Deliver(const uint8_t* result, int64_t size, void* out, int32_t capacity) {
    if (size > INT32_MAX) {
        WriteLog("ERROR: TDataCipher: result too large");
        return Failed;
    }
    // An empty result is written into any buffer, so a caller never reads a stale length.
    if (size == 0 || (out != nullptr && capacity >= size)) {
        if (size > 0) std::memcpy(out, result, size_t(size));
        m_resultLength = int32_t(size);
        return 0;
    }
    return int32_t(size);
}

int32_t TDataCipher::Encrypt(const void* data, int32_t length, void* out, int32_t capacity, bool asText) {
    if (length < 0 || (data == nullptr && length > 0)) {
        WriteLog(TString::Format("ERROR: TDataCipher: cannot encipher %d bytes", length));
        return Failed;
    }
    std::vector<uint8_t> enc = m_cipher.Encrypt(static_cast<const uint8_t*>(data), length);
    if (enc.empty()) return Failed; // the cipher has said why
    if (!asText) return Deliver(enc.data(), int64_t(enc.size()), out, capacity);

    std::vector<uint8_t> text(Base64EncodedSize(enc.size()) + 1);
    Base64Encode(reinterpret_cast<char*>(text.data()), enc.data(), enc.size());
    text.back() = 0;
    return Deliver(text.data(), int64_t(text.size()), out, capacity);
}

int32_t TDataCipher::Decrypt(const void* data, int32_t length, void* out, int32_t capacity, bool asText) {
    if (length < 0 || (data == nullptr && length > 0)) {
        WriteLog(TString::Format("ERROR: TDataCipher: cannot decipher %d bytes", length));
        return Failed;
    }
    std::optional<std::vector<uint8_t>> plain;
    if (asText) {
        std::vector<uint8_t> raw(Base64DecodedSize(size_t(length)));
        const size_t count = Base64Decode(raw.data(), static_cast<const char*>(data), size_t(length));
        plain = m_cipher.Decrypt(raw.data(), int32_t(count));
    } else {
        plain = m_cipher.Decrypt(static_cast<const uint8_t*>(data), length);
    }
    if (!plain) return Failed; // the cipher has said why
    const int32_t answer = Deliver(plain->data(), int64_t(plain->size()), out, capacity);
    Wipe(*plain);
    return answer;
}

TString TDataCipher::EncryptString(const TString& text) {
    const int32_t length = text.ByteLength() + 1; // with its NUL
    const int32_t need = Encrypt(text.CStr(), length, nullptr, 0, true);
    if (need <= 0) return TString();
    std::vector<char> buffer(size_t(need), '\0');
    if (Encrypt(text.CStr(), length, buffer.data(), need, true) != 0) return TString();
    return TString(buffer.data(), need - 1);
}

TString TDataCipher::DecryptString(const TString& text) {
    const int32_t need = Decrypt(text.CStr(), text.ByteLength(), nullptr, 0, true);
    if (need <= 0) return TString();
    std::vector<char> buffer(size_t(need), '\0');
    if (Decrypt(text.CStr(), text.ByteLength(), buffer.data(), need, true) != 0) return TString();
    return TString(buffer.data(), int(std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin()));
}

} // namespace OC50
