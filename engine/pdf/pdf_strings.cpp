/*
 * Builds PDF strings as bytes, either escaped, in hex, or as raw UTF-16 between parentheses. The
 * raw literal must still have its inside escaped before it goes into a file.
 */
#include "engine/pdf/pdf_strings.h"

namespace korvi {

std::string escapeLiteralBytes(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    // Room for some escapes; more just make the string grow.
    out.reserve(n + n / 8);
    for (std::size_t k = 0; k < n; ++k) {
        const char c = static_cast<char>(bytes[k]);
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '(':
        case ')':
        case '\\':
            out += '\\';
            out += c;
            break;
        default: out += c; break;
        }
    }
    return out;
}

std::string hexTextString(std::u16string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    for (char16_t unit : text) {
        // Highest digit first: 0x20AC gives 2, 0, A, C.
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
    }
    return out + ">";
}

std::string literalTextStringBytes(std::u16string_view text) {
    // The two bytes are the byte order mark for big-endian UTF-16.
    std::string out = "(\xFE\xFF";
    for (char16_t unit : text) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out + ")";
}

}  // namespace korvi
