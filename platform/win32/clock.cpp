/*
 * Wraps the system clock: each call reads it anew and keeps no state.
 */
#include "platform/clock.h"
#include "platform/wintypes.h"

#include <ctime>

namespace platform {

LocalTime localNow() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

int standardBiasMinutes() {
    TIME_ZONE_INFORMATION tz;
    ::GetTimeZoneInformation(&tz);
    // UTC is local time plus this: -60 one hour east of Greenwich.
    return static_cast<int>(tz.Bias);
}

std::uint32_t secondsSince1970() { return static_cast<std::uint32_t>(std::time(nullptr)); }

}  // namespace platform
