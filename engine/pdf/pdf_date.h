// Dates as PDF literal strings, "(D:YYYYMMDDHHmmSS+HH'mm')", and as XMP writes them.
#pragma once

#include "platform/clock.h"

#include <string>

namespace korvi {

// biasMinutes is the zone's standard bias (UTC = local + bias), so a zone
// east of Greenwich (negative bias) gets "+".
std::string pdfDate(const platform::LocalTime& time, int biasMinutes);

// The current local time with the zone's standard bias.
std::string pdfDateNow();

// The same moment as XMP metadata writes it: "YYYY-MM-DDThh:mm:ss+hh:mm".
std::string xmpDate(const platform::LocalTime& time, int biasMinutes);

}  // namespace korvi
