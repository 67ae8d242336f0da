/*
 * Converts between the numbers of the property pages and the text in their edits. Reading takes
 * the digits in order and skips whatever else was typed, so a minus sign is lost and -5 reads as
 * 5. Values build up in 64 bits under a cap of INT32_MAX, so a long run of digits cannot overflow.
 */
#include "uidriver/pages/page_text.h"

#include <algorithm>
#include <limits>

namespace korvipdu::pages {

namespace {
constexpr std::int64_t kMaxDigits = std::numeric_limits<std::int32_t>::max();

bool isDigit(WCHAR c) { return c >= '0' && c <= '9'; }
}  // namespace

WString decimalText(std::int64_t value) { return widen(std::to_string(value)); }

WString tenthsText(std::int32_t tenths) {
    WString text = decimalText(tenths);
    text.insert(text.size() - 1, 1, WCHAR('.'));
    return text;
}

std::int32_t tenthsFromText(WStringView text) {
    std::int64_t digits = 0;
    for (WCHAR c : text)
        if (isDigit(c)) digits = std::min(kMaxDigits, digits * 10 + (c - '0'));
    std::int64_t tenths = digits * 10;
    const std::size_t stop = text.rfind(WCHAR('.'));
    // Each character after the stop costs one division, digit or not: "6.35" gives 635, then 6350,
    // and two divisions leave 63.
    if (stop != WStringView::npos)
        for (std::size_t after = text.size() - stop - 1; after > 0 && tenths > 0; --after) tenths /= 10;
    return static_cast<std::int32_t>(std::min(kMaxDigits, tenths));
}

std::optional<std::int32_t> decimalFromText(WStringView text) {
    std::optional<std::int64_t> value;
    for (WCHAR c : text)
        if (isDigit(c)) value = std::min(kMaxDigits, value.value_or(0) * 10 + (c - '0'));
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// low must not exceed high, as std::clamp requires.
std::int32_t clampedNumber(WStringView text, std::int32_t low, std::int32_t high) {
    return std::clamp(decimalFromText(text).value_or(low), low, high);
}

WString widen(std::string_view ascii) {
    WString out;
    out.reserve(ascii.size());
    for (char c : ascii) out.push_back(static_cast<unsigned char>(c) < 0x80 ? WCHAR(c) : WCHAR('?'));
    return out;
}

}  // namespace korvipdu::pages
