#include "engine/pdf/pdf_date.h"

#include <cstdio>
#include <cstdlib>

namespace korvi {

namespace {

// The moment by `format`: year, month, day, hour, minute, second, the zone's
// sign, its hours and its minutes.
std::string formatted(const char* format, const platform::LocalTime& t, int biasMinutes) {
    const int magnitude = std::abs(biasMinutes);
    char text[64];
    std::snprintf(text, sizeof text, format, t.year, t.month, t.day, t.hour, t.minute, t.second,
                  biasMinutes > 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

}  // namespace

std::string pdfDate(const platform::LocalTime& t, int biasMinutes) {
    return formatted("(D:%04d%02d%02d%02d%02d%02d%c%02d'%02d')", t, biasMinutes);
}

std::string xmpDate(const platform::LocalTime& t, int biasMinutes) {
    return formatted("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t, biasMinutes);
}

std::string pdfDateNow() { return pdfDate(platform::localNow(), platform::standardBiasMinutes()); }

}  // namespace korvi
