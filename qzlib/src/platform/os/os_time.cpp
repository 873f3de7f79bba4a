/*
 * Gives the local time as text or the local date as a number, through localtime_r with a struct of
 * its own so that threads share no result buffer. A replaceable date source, guarded by a mutex,
 * overrides the number but not the text.
 */
#include "platform/os/os_time.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>

namespace qzos {

namespace {

std::mutex gDateLock;
DateSource gDateSource;

} // namespace

std::string LocalTimeText() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return std::string();
    // Names are fixed rather than taken from the locale, as ctime does.
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d",
                  kDays[(parts.tm_wday % 7 + 7) % 7], kMonths[(parts.tm_mon % 12 + 12) % 12],
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900);
    return text;
}

int LocalDateNumber() {
    {
        // The source runs with the lock held, so it must not call this function or
        // SetLocalDateSource itself.
        std::lock_guard<std::mutex> lock(gDateLock);
        if (gDateSource)
            return gDateSource();
    }
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return 0;
    // tm_mon counts from 0: 7 December 2026 is (2026 * 100 + 11 + 1) * 100 + 7 = 20261207.
    return ((parts.tm_year + 1900) * 100 + parts.tm_mon + 1) * 100 + parts.tm_mday;
}

void SetLocalDateSource(DateSource source) {
    std::lock_guard<std::mutex> lock(gDateLock);
    gDateSource = std::move(source);
}

} // namespace qzos
