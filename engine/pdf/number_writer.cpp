#include "engine/pdf/number_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace korvi {

namespace {

// Enough for any decimal count (a double has at most 1074 fraction digits).
constexpr int kMaxDecimals = 1074;

// Places the decimal point d digits from the right of the integer digits.
std::string withDecimals(std::string digits, int d) {
    if (digits.size() < static_cast<std::size_t>(d)) digits.insert(0, d - digits.size(), '0');
    if (digits.size() == static_cast<std::size_t>(d)) return "0." + digits;
    return digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
}

// The exact decimal expansion of x (a double is a finite binary fraction),
// truncated to d decimals and with the point removed.
std::string exactTruncatedDigits(double x, int d) {
    std::string text(320 + kMaxDecimals, '\0');
    auto result = std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, kMaxDecimals);
    text.resize(result.ptr - text.data());
    const std::size_t point = text.find('.');
    std::string digits = text.substr(0, point) + text.substr(point + 1, d);
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

std::string formatReal(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    const int d = decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
    std::string sign;
    if (value < 0) {
        sign = "-";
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
        if (v == 0) return sign + "0";
        return sign + withDecimals(std::to_string(v), d);
    }
    // Beyond that the scaling itself rounds: take the exact digits instead.
    return sign + withDecimals(exactTruncatedDigits(value, d), d);
}

}  // namespace korvi
