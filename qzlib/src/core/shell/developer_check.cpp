/*
 * Makes a code by enciphering the computer id and cutting the resulting text, and checks a given
 * code by making it afresh and comparing.
 */
#include "core/shell/developer_check.h"

#include "core/shell/TDataCipher.h"

namespace OC50 {

namespace {
constexpr int kCodeLength = 16;
}

TString MakeDeveloperCode(const TString& computerId, const TString& encryptionKey) {
    if (computerId.IsEmpty() || encryptionKey.IsEmpty()) return TString();
    TDataCipher cipher(encryptionKey);
    return cipher.EncryptString(computerId).Substring(0, kCodeLength);
}

bool CheckDeveloperCode(const TString& code, const TString& computerId, const TString& encryptionKey) {
    if (code.ByteLength() != kCodeLength) return false;
    const TString expected = MakeDeveloperCode(computerId, encryptionKey);
    // An empty id or key makes the expected code empty, so no code passes.
    return expected.ByteLength() == kCodeLength && expected == code;
}

} // namespace OC50
