// The one number writer of the engine: real numbers truncated (never rounded)
// to a fixed count of decimals, zero written as "0".
#pragma once

#include <cstddef>
#include <string>

namespace korvi {

// Decimal counts are clamped to this: a double has at most 1074 fraction digits.
constexpr int kMaxRealDecimals = 1074;

// The most characters the text of any double takes with `decimals` decimals:
// a sign, 309 integer digits, the point and the decimals.
constexpr std::size_t maxRealChars(int decimals) {
    return 1 + 309 + 1 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals);
}

// Writes the text of value at `out`, which has room for maxRealChars(decimals)
// characters, and returns how many it wrote; no terminator. Bytes of that
// room past the text may be overwritten. E.g. 612 ->
// "612.00000", 1.234567 -> "1.23456", 0.000004 -> "0", -0.000004 -> "-0" at 5
// decimals. NaN and infinities give "0".
std::size_t writeRealText(char* out, double value, int decimals);

// The same text as a string.
std::string formatReal(double value, int decimals);

}  // namespace korvi
