#pragma once
#include <functional>
#include <string>

namespace qzos {

// The current local time in the C library's fixed English form, "Mon Dec  7 08:00:07 2026",
// without a line end. Safe to call from any thread.
std::string LocalTimeText();

// A moment of local civil time.
struct LocalDateTime {
    int year = 1970;
    int month = 1;   // 1-12
    int day = 1;     // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The current local date and time, from the installed source or the system clock.
LocalDateTime LocalNow();

// Tests install their own calendar; an empty source restores the system's.
using LocalTimeSource = std::function<LocalDateTime()>;
void SetLocalTimeSource(LocalTimeSource source);

// Today's local date as the number YYYYMMDD (month and day counted from 1).
int LocalDateNumber();

} // namespace qzos
