// Local time and the time zone's standard bias, as PDF dates need them.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

LocalTime localNow();
// Minutes to add to local time to get UTC, ignoring daylight saving
// (west of Greenwich is positive, so Central Europe gives -60).
int standardBiasMinutes();
// Seconds since 1970-01-01 UTC.
std::uint32_t secondsSince1970();

}  // namespace platform
