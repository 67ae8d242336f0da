// The texts the property pages show for numbers, and how typed text is read
// back: sizes in tenths of a millimetre shown as millimetres with one
// decimal, and plain decimal numbers of the digits-only edits.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvipdu::pages {

// 2100 as "210.0", 63 as "6.3", 5 as ".5": the decimal integer with a full
// stop before its last digit.
WString tenthsText(std::int32_t tenths);

// Tenths of a millimetre from a typed size: all digits in order as one
// integer, divided by 10 to the power of the number of characters after the
// last full stop (if any), times 10, fraction dropped. Other characters are
// skipped; an empty text gives 0; "210" gives 2100, "21.05" gives 210.
std::int32_t tenthsFromText(WStringView text);

// A decimal number's text.
WString decimalText(std::int64_t value);

// The digits of `text` as one number, capped at INT32_MAX; nothing when it
// holds no digit.
std::optional<std::int32_t> decimalFromText(WStringView text);

// `text` read as a number and forced into [low, high]; no number gives `low`.
std::int32_t clampedNumber(WStringView text, std::int32_t low, std::int32_t high);

// ASCII text as UTF-16, and back (characters above 0x7F become "?").
WString widen(std::string_view ascii);

}  // namespace korvipdu::pages
