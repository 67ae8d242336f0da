#include "engine/pdf/pdf_date.h"

#include <cstdio>
#include <cstdlib>

namespace korvi {

std::string pdfDate(const platform::LocalTime& t, int biasMinutes) {
    const int magnitude = std::abs(biasMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "(D:%04d%02d%02d%02d%02d%02d%c%02d'%02d')", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, biasMinutes > 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

std::string xmpDate(const platform::LocalTime& t, int biasMinutes) {
    const int magnitude = std::abs(biasMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, biasMinutes > 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

std::string pdfDateNow() { return pdfDate(platform::localNow(), platform::standardBiasMinutes()); }

}  // namespace korvi
