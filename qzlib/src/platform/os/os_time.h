#pragma once
#include <functional>
#include <string>

namespace qzos {

// The current local time in the C library's fixed English form, "Mon Dec  7 08:00:07 2026",
// without a line end. Safe to call from any thread.
std::string LocalTimeText();

// Today's local date as the number YYYYMMDD (month and day counted from 1).
int LocalDateNumber();

// Tests install their own date; an empty source restores the system's.
using DateSource = std::function<int()>;
void SetLocalDateSource(DateSource source);

} // namespace qzos
