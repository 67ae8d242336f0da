// The one number writer of the engine: real numbers truncated (never rounded)
// to a fixed count of decimals, zero written as "0".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace korvi {

// Decimal counts are clamped to this: a double has at most 1074 fraction digits.
constexpr int kMaxRealDecimals = 1074;

// The most characters the text of any double takes with `decimals` decimals:
// a sign, 309 integer digits, the point and the decimals.
constexpr std::size_t maxRealChars(int decimals) {
    return 1 + 309 + 1 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals);
}

namespace detail {

// The common case, inline so that a caller with a fixed decimal count gets
// it specialised: up to 8 decimals and a scaled value that fits 32 bits
// (every coordinate, colour and text adjustment of a page). The scaling is
// the general one's, a single multiplication for these counts, so the bytes
// are the same. The text is built backwards, point included, and copied as
// one fixed block, for which `out` always has room. 0 when the value does
// not qualify.
inline std::size_t writeShortReal(char* out, double value, int d) {
    constexpr double kPowers[9] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (d < 0 || d > 8) return 0;
    const bool negative = value < 0;
    const double scaled = (negative ? -value : value) * kPowers[d];
    if (!(scaled < 4294967296.0)) return 0;  // also NaN
    char* p = out;
    if (negative) *p++ = '-';
    auto v = static_cast<std::uint32_t>(scaled);
    if (v == 0) {
        *p++ = '0';
        return static_cast<std::size_t>(p - out);
    }
    // At most 10 integer digits, the point and 8 decimals end at buffer + 24.
    constexpr std::size_t kBlock = 24;
    char buffer[2 * kBlock] = {};
    char* const end = buffer + kBlock;
    char* first = end;
    for (int k = 0; k < d; ++k, v /= 10) *--first = static_cast<char>('0' + v % 10);
    *--first = '.';
    do *--first = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    std::memcpy(p, first, kBlock);
    return static_cast<std::size_t>(p - out) + static_cast<std::size_t>(end - first);
}

// Every other value: large ones, many decimals, NaN and infinities.
std::size_t writeLongReal(char* out, double value, int decimals);

}  // namespace detail

// Writes the text of value at `out`, which has room for maxRealChars(decimals)
// characters, and returns how many it wrote; no terminator. Bytes of that
// room past the text may be overwritten. E.g. 612 ->
// "612.00000", 1.234567 -> "1.23456", 0.000004 -> "0", -0.000004 -> "-0" at 5
// decimals. NaN and infinities give "0".
inline std::size_t writeRealText(char* out, double value, int decimals) {
    if (const std::size_t n = detail::writeShortReal(out, value, decimals)) return n;
    return detail::writeLongReal(out, value, decimals);
}

// The same text as a string.
std::string formatReal(double value, int decimals);

}  // namespace korvi
