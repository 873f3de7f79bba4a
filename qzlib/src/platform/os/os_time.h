#pragma once
#include <string>

namespace qzos {

// The current local time in the C library's fixed English form, "Mon Dec  7 08:00:07 2026",
// without a line end. Safe to call from any thread.
std::string LocalTimeText();

} // namespace qzos
