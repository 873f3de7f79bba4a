#include "platform/os/os_time.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>

namespace qzos {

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

namespace {

std::mutex gSourceMutex;
LocalTimeSource gSource;

} // namespace

LocalDateTime LocalNow() {
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        if (gSource) return gSource();
    }
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    LocalDateTime moment;
    if (localtime_r(&now, &parts) == nullptr) return moment;
    moment.year = parts.tm_year + 1900;
    moment.month = parts.tm_mon + 1;
    moment.day = parts.tm_mday;
    moment.hour = parts.tm_hour;
    moment.minute = parts.tm_min;
    moment.second = parts.tm_sec;
    return moment;
}

void SetLocalTimeSource(LocalTimeSource source) {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = std::move(source);
}

int LocalDateNumber() {
    const LocalDateTime today = LocalNow();
    return (today.year * 100 + today.month) * 100 + today.day;
}

} // namespace qzos
