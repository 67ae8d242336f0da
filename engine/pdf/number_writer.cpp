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
std::size_t placePoint(char* out, const char* digits, std::size_t n, int d) {
    const auto decimals = static_cast<std::size_t>(d);
    char* p = out;
    if (n <= decimals) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', decimals - n);
        p += decimals - n;
        std::memcpy(p, digits, n);
        return static_cast<std::size_t>(p + n - out);
    }
    std::memcpy(p, digits, n - decimals);
    p += n - decimals;
    *p++ = '.';
    std::memcpy(p, digits + n - decimals, decimals);
    p += decimals;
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

std::size_t writeRealText(char* out, double value, int decimals) {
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
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        return static_cast<std::size_t>(p - out) + placePoint(p, digits, static_cast<std::size_t>(end - digits), d);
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
