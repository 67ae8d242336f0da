#include "engine/pdf/number_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvi {

namespace {

// Writes the integer digits `digits` (n of them, no sign) with the point
// placed d digits from the right, padding with zeros; returns the count. The
// point is written even with no decimals ("1."), as the writer always has.
// Plain loops: the numbers of a page are short, and this runs for each.
std::size_t placePoint(char* out, const char* digits, std::size_t n, int d) {
    const auto decimals = static_cast<std::size_t>(d);
    char* p = out;
    if (n <= decimals) {
        *p++ = '0';
        *p++ = '.';
        for (std::size_t k = n; k < decimals; ++k) *p++ = '0';
        for (std::size_t k = 0; k < n; ++k) *p++ = digits[k];
        return static_cast<std::size_t>(p - out);
    }
    for (std::size_t k = 0; k < n - decimals; ++k) *p++ = digits[k];
    *p++ = '.';
    for (std::size_t k = n - decimals; k < n; ++k) *p++ = digits[k];
    return static_cast<std::size_t>(p - out);
}

// The exact decimal expansion of x (a double is a finite binary fraction),
// truncated to d decimals and with the point removed; rare (values beyond
// 2^53 once scaled), so it may allocate.
std::string exactTruncatedDigits(double x, int d) {
    std::vector<char> text(320 + kMaxRealDecimals);
    auto result = std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, kMaxRealDecimals);
    const std::string fixed(text.data(), result.ptr);
    const std::size_t point = fixed.find('.');
    std::string digits = fixed.substr(0, point) + fixed.substr(point + 1, d);
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

std::size_t detail::writeLongReal(char* out, double value, int decimals) {
    if (!std::isfinite(value)) {
        *out = '0';
        return 1;
    }
    const int d = decimals < 0 ? 0 : (decimals > kMaxRealDecimals ? kMaxRealDecimals : decimals);
    char* p = out;
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    // Scaled the way the writer always has, so that ordinary values keep
    // their exact bytes: by 10^8 while eight digits remain, then by the
    // power of ten for the rest in one step.
    static const double powers[8] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    double scaled = value;
    int k = d;
    for (; k >= 8; k -= 8) scaled *= 1e8;
    scaled *= powers[k];
    // Below 2^53 the scaled value still holds every integer digit: truncate
    // it as always, in 64 bits rather than 32 so that large values keep
    // their digits.
    if (scaled < 9007199254740992.0) {
        const auto v = static_cast<std::int64_t>(scaled);
        if (v == 0) {
            *p++ = '0';
            return static_cast<std::size_t>(p - out);
        }
        char digits[24];
        char* const end = digits + sizeof digits;
        char* first = end;
        for (auto rest = static_cast<std::uint64_t>(v); rest != 0; rest /= 10) *--first = static_cast<char>('0' + rest % 10);
        return static_cast<std::size_t>(p - out) + placePoint(p, first, static_cast<std::size_t>(end - first), d);
    }
    // Beyond that the scaling itself rounds: take the exact digits instead.
    const std::string digits = exactTruncatedDigits(value, d);
    return static_cast<std::size_t>(p - out) + placePoint(p, digits.data(), digits.size(), d);
}

std::string formatReal(double value, int decimals) {
    std::string text(maxRealChars(decimals > kMaxRealDecimals ? kMaxRealDecimals : decimals), '\0');
    text.resize(writeRealText(text.data(), value, decimals));
    return text;
}

}  // namespace korvi
