#pragma once
// Engine texts and files as standard strings, for comparisons in tests.
#include "core/foundation/TFile.h"
#include "core/foundation/TString.h"

#include <string>

namespace qztest {

inline std::string Str(const OC50::TString& text) { return OC50::ToStdString(text); }

// A file read whole through the engine's file API; "<no file>" when it does not open.
inline std::string ReadAll(const char* name) {
    OC50::TFile* file = OC50::FileOpen(name, OC50::FileModeRead);
    if (!file) return "<no file>";
    std::string bytes(static_cast<std::size_t>(file->GetSize()), '\0');
    bytes.resize(OC50::FileRead(file, bytes.data(), static_cast<unsigned>(bytes.size())));
    OC50::FileClose(file);
    return bytes;
}

}  // namespace qztest
