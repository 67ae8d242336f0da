// The paper sizes the printer offers, in the order the capability answers and
// the property pages list them. Sizes are tenths of a millimetre, portrait.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmocommon {

struct PaperSize {
    std::int16_t id;   // the DEVMODEW dmPaperSize value; 0 for the user-defined row
    const char* name;  // ASCII
    std::int32_t width;
    std::int32_t length;
};

// The rows, then one row with an empty name that ends the table.
extern const PaperSize PaperTable[];

// Rows before the one with the empty name (42; "User Define" included).
std::uint32_t paperCount();
// The first row with `id`, or null.
const PaperSize* findPaperById(int id);
// The row named exactly `name`, or null.
const PaperSize* findPaperByName(std::string_view name);

}  // namespace velmocommon
