// Dates as PDF literal strings: "(D:YYYYMMDDHHmmSS+HH'mm')".
#pragma once

#include "platform/clock.h"

#include <string>

namespace korvi {

// biasMinutes is the zone's standard bias (UTC = local + bias), so a zone
// east of Greenwich (negative bias) gets "+".
std::string pdfDate(const platform::LocalTime& time, int biasMinutes);

// The current local time with the zone's standard bias.
std::string pdfDateNow();

}  // namespace korvi
