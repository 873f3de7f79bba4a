#pragma once

#include "core/foundation/TString.h"

namespace OC50 {

// The developer code of a computer: the first 16 characters of its id enciphered under the
// game's key, as Base64 text. Tied to both, so a code handed to one developer works on that
// machine and for that game only.
TString MakeDeveloperCode(const TString& computerId, const TString& encryptionKey);

// The settings store's developer check: true when the code is that computer's code.
bool CheckDeveloperCode(const TString& code, const TString& computerId, const TString& encryptionKey);

} // namespace OC50
