/*
 * Expands a format string into one std::string in a single pass: literal characters are copied,
 * and each "%" item is parsed into a Spec, its argument fetched from the va_list and the result
 * laid out by emitNumber or emitText. Arguments are taken strictly in format order, so a
 * mismatched type also upsets the items after it.
 */
#include "engine/pdf/windows_format.h"

#include <cstdint>

namespace korvi {

namespace {

struct Spec {
    bool left = false;
    bool zero = false;
    bool prefix = false;  // "#": 0x before hexadecimal numbers
    int width = 0;
    int precision = -1;
};

void pad(std::string& out, const Spec& spec, std::size_t length, char fill) {
    for (std::size_t k = length; k < static_cast<std::size_t>(spec.width); ++k) out += fill;
}

// A number's sign, its "0x" and its digits, laid out in the field.
void emitNumber(std::string& out, const Spec& spec, const std::string& sign, std::string digits) {
    if (spec.precision >= 0) {
        // Zero with precision 0 has no digits at all: "%.0d" of 0 adds nothing.
        if (spec.precision == 0 && digits == "0") digits.clear();
        while (digits.size() < static_cast<std::size_t>(spec.precision)) digits.insert(digits.begin(), '0');
    }
    const std::size_t length = sign.size() + digits.size();
    if (spec.left) {
        out += sign + digits;
        pad(out, spec, length, ' ');
    } else if (spec.zero && spec.precision < 0) {
        // Zero fill goes between sign and digits, so "%05d" of -42 gives "-0042". A precision
        // turns it off: "%05.3d" of -42 gives " -042".
        out += sign;
        pad(out, spec, length, '0');
        out += digits;
    } else {
        pad(out, spec, length, ' ');
        out += sign + digits;
    }
}

std::string digitsOf(std::uint32_t value, unsigned base, bool upper) {
    const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // The test comes last so that the value 0 still yields the digit "0".
    do {
        text.insert(text.begin(), symbols[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

void emitText(std::string& out, const Spec& spec, const char* text) {
    if (!text) text = "(null)";
    std::string s = text;
    if (spec.precision >= 0 && s.size() > static_cast<std::size_t>(spec.precision)) s.resize(spec.precision);
    if (!spec.left) pad(out, spec, s.size(), ' ');
    out += s;
    if (spec.left) pad(out, spec, s.size(), ' ');
}

// Leaves p on the first character that is not a digit and returns 0 when there is none, so "%.s"
// means precision 0 and prints no text.
int readNumber(const char*& p) {
    int n = 0;
    while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
    return n;
}

}  // namespace

std::string windowsFormatV(const char* format, std::va_list args) {
    std::string out;
    // The limit is tested only between items; one wide field can overshoot it, hence the cut after
    // the loop.
    for (const char* p = format; *p && out.size() < kFormatLimit; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        Spec spec;
        for (;; ++p) {
            if (*p == '-') spec.left = true;
            else if (*p == '0') spec.zero = true;
            else if (*p == '#') spec.prefix = true;
            else break;
        }
        spec.width = readNumber(p);
        if (*p == '.') {
            ++p;
            spec.precision = readNumber(p);
        }
        while (*p == 'l' || *p == 'h') ++p;
        switch (*p) {
        case 'd':
        case 'i': {
            const std::int32_t v = va_arg(args, std::int32_t);
            // Negated as unsigned, because -2147483648 has no positive counterpart in 32 signed
            // bits.
            const std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
            emitNumber(out, spec, v < 0 ? "-" : "", digitsOf(magnitude, 10, false));
            break;
        }
        case 'u':
            emitNumber(out, spec, "", digitsOf(va_arg(args, std::uint32_t), 10, false));
            break;
        case 'x':
        case 'X': {
            const std::uint32_t v = va_arg(args, std::uint32_t);
            const bool upper = *p == 'X';
            emitNumber(out, spec, spec.prefix && v != 0 ? (upper ? "0X" : "0x") : "", digitsOf(v, 16, upper));
            break;
        }
        case 'c': {
            const char c[2] = {static_cast<char>(va_arg(args, int)), 0};
            if (c[0] == 0) {
                // Added directly and without padding, since emitText would see a NUL as the end of
                // an empty string.
                out += '\0';
            } else {
                emitText(out, spec, c);
            }
            break;
        }
        case 's':
            emitText(out, spec, va_arg(args, const char*));
            break;
        case '\0':
            // The loop's own ++p then lands on the NUL again and stops; without the step back it
            // would read past the format.
            --p;  // a lone "%" at the end
            break;
        default:
            out += *p;  // "%%" and unknown types give the character itself
            break;
        }
    }
    if (out.size() > kFormatLimit) out.resize(kFormatLimit);
    return out;
}

}  // namespace korvi
