#include "platform/clock.h"

#include <ctime>

namespace platform {

LocalTime localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&t, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int standardBiasMinutes() {
    ::tzset();
    // glibc's timezone is the standard-time offset in seconds west of UTC.
    return static_cast<int>(::timezone / 60);
}

std::uint32_t secondsSince1970() { return static_cast<std::uint32_t>(std::time(nullptr)); }

}  // namespace platform
